#pragma once
// nginx (Debian's nginx-light) as a benchmark starts it beside itself: in the foreground, on a
// loopback port of its own, with a folder of its own for its configuration and logs, stopped
// with the object. The caller writes what goes inside the http block.
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/LoopbackPort.h"

namespace bench {

// Whether GET `path` on the loopback port answers 200.
inline bool Answers(int port, const std::string& path) {
  httplib::Client client("127.0.0.1", port);
  client.set_connection_timeout(0, 200000);
  auto res = client.Get(path);
  return res && res->status == 200;
}

// Waits, bounded by the clock, until the child answers GET `path` on the port.
inline bool WaitForAnswer(testsupport::ChildProcess& child, int port, const std::string& path, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline && child.Running()) {
    if (Answers(port, path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

class Nginx {
 public:
  // `http` writes the http block's own lines; it is handed the port to listen on. Ready once
  // GET /ping answers.
  Nginx(const std::string& binary, const std::filesystem::path& dir, int workers, const std::vector<int>& cpus,
        const std::function<void(std::ostream&, int port)>& http)
      : port_(testsupport::FreeLoopbackPort()) {
    std::filesystem::create_directories(dir / "logs");
    const std::filesystem::path conf = dir / "nginx.conf";
    std::ofstream out(conf);
    out << "daemon off;\nmaster_process on;\nworker_processes " << workers << ";\npid " << PidFile(dir).string()
        << ";\nerror_log " << ErrorLog(dir).string() << " warn;\nevents { worker_connections 8192; }\nhttp {\n"
        << "  access_log off;\n  client_body_temp_path " << (dir / "body").string()
        << ";\n  keepalive_requests 1000000;\n";
    http(out, port_);
    out << "}\n";
    out.close();
    process_ = std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{binary, "-p", dir.string(), "-c", conf.string()}, SIGQUIT, cpus);
    ready_ = WaitForAnswer(*process_, port_, "/ping", 10);
  }
  bool Ready() const { return ready_; }
  int Port() const { return port_; }
  static std::filesystem::path ErrorLog(const std::filesystem::path& dir) { return dir / "logs" / "error.log"; }
  // Where the master process writes its id; its workers are its children.
  static std::filesystem::path PidFile(const std::filesystem::path& dir) { return dir / "nginx.pid"; }

 private:
  int port_;
  std::unique_ptr<testsupport::ChildProcess> process_;
  bool ready_ = false;
};

}  // namespace bench

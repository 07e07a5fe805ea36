// The reference server against nginx on the same machine, with wrk as the one client for
// both: /ping and a check-around on the server, nginx's fixed answer as the anchor, with as
// many nginx workers as the server has threads. Where the machine has the CPUs, the server
// (its workers and I/O threads together), nginx and wrk each run on CPUs of their own, as many
// for the server as for nginx, so that the ratio compares equal cores. nginx and wrk come from
// Debian; where either is missing the figures say so instead of measuring something else.
//   wm_bench_server_nginx [threads] [seconds]
#include <httplib.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/Figures.h"
#include "bench/support/Nginx.h"
#include "bench/support/Wrk.h"
#include "server/DemoAccount.h"
#include "server/WaymarkServer.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LoopbackPort.h"

namespace {

namespace fs = std::filesystem;

// Requests per second wrk reached, or NaN.
double Wrk(const std::string& wrk, const std::string& url, int threads, int seconds, const std::string& script = {}) {
  std::vector<std::string> args = {"-t" + std::to_string(threads), "-c50", "-d" + std::to_string(seconds) + "s"};
  if (!script.empty()) args.insert(args.end(), {"-s", script});
  args.push_back(url);
  const bench::WrkRun run = bench::RunWrk(wrk, args);
  return run.errors == 0 ? run.rate : NAN;  // a rate made of errors is no figure
}

std::string DemoUserId(int port) {
  httplib::Client client("127.0.0.1", port);
  httplib::Params form = {
      {"email", server::kDemoEmail}, {"password", server::kDemoPassword}, {"token", "Zk7pXqTe2LwR9vNcHs4MbYd8JgAoF"}};
  auto res = client.Post("/api/login.php", form);
  if (!res) return {};
  auto body = nlohmann::json::parse(res->body, nullptr, false);
  if (!body.is_object() || !body.contains("data")) return {};
  const auto& data = body["data"].is_array() && !body["data"].empty() ? body["data"][0] : body["data"];
  return data.is_object() ? data.value("id", "") : "";
}

// This thread, and what it starts from now on, on these CPUs only (all of them when empty).
void RunOn(const std::vector<int>& cpus, const std::vector<int>& all) {
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int cpu : cpus.empty() ? all : cpus) CPU_SET(cpu, &set);
  ::sched_setaffinity(0, sizeof set, &set);
}

}  // namespace

int main(int argc, char** argv) {
  const int threads = argc > 1 ? std::atoi(argv[1]) : 4;
  const int seconds = argc > 2 ? std::atoi(argv[2]) : bench::Smoke() ? 1 : 5;
  const auto wrk = testsupport::Which("wrk");
  const auto nginx = testsupport::Which("nginx");
  const fs::path dir = fs::temp_directory_path() / ("wm-bench-nginx-" + std::to_string(::getpid()));
  fs::create_directories(dir);

  // The last CPUs for the server, the ones before them for nginx, the rest for wrk and us.
  std::vector<int> all;
  cpu_set_t mine;
  CPU_ZERO(&mine);
  if (::sched_getaffinity(0, sizeof mine, &mine) == 0) {
    for (int c = 0; c < CPU_SETSIZE; ++c)
      if (CPU_ISSET(c, &mine)) all.push_back(c);
  }
  std::vector<int> serverCpus;
  std::vector<int> nginxCpus;
  std::vector<int> clientCpus;
  if (static_cast<int>(all.size()) >= 2 * threads + 4) {
    serverCpus.assign(all.end() - threads, all.end());
    nginxCpus.assign(all.end() - 2 * threads, all.end() - threads);
    clientCpus.assign(all.begin(), all.end() - 2 * threads);
  }

  server::ServerOptions options;
  options.port = 0;
  options.threads = threads;
  options.dbPath = (dir / "bench.db").string();
  options.dataDir = (dir / "data").string();
  options.seedDemo = true;
  server::WaymarkServer app(options);
  RunOn(serverCpus, all);  // the server's threads keep the CPUs of the thread that starts them
  const bool started = app.Start();
  RunOn(clientCpus, all);
  if (!started) {
    std::fprintf(stderr, "cannot start the server: %s\n", app.Error().c_str());
    return 1;
  }
  const std::string cores = " (" + std::to_string(threads) +
                            (serverCpus.empty() ? " threads / workers, any CPU" : " CPUs each") + ", wrk -t" +
                            std::to_string(threads) + " -c50)";
  if (!wrk || !nginx) {
    std::fprintf(stderr, "skipped: %s not installed (Debian: wrk, nginx-light)\n", !wrk ? "wrk" : "nginx");
    bench::Report({"server /ping" + cores, NAN, "nginx fixed answer (missing)", 0, "requests/s", bench::Better::Higher,
                   bench::GoalOn::Ratio, 0.5});
    return 0;
  }
  // A fixed answer at every path.
  bench::Nginx anchor(*nginx, dir / "nginx", threads, nginxCpus, [](std::ostream& out, int port) {
    out << "  server {\n    listen 127.0.0.1:" << port
        << ";\n    location / { default_type text/html; return 200 '<html><body>ok</body></html>'; }\n  }\n";
  });
  if (!anchor.Ready()) {
    std::fprintf(stderr, "nginx did not start; see %s\n", bench::Nginx::ErrorLog(dir / "nginx").c_str());
    return 1;
  }

  const std::string id = DemoUserId(app.Port());
  const fs::path script = dir / "checkaround.lua";
  std::ofstream(script) << "wrk.method = \"POST\"\nwrk.headers[\"Content-Type\"] = "
                           "\"application/x-www-form-urlencoded\"\nwrk.body = \"user_id="
                        << id
                        << "&token=Zk7pXqTe2LwR9vNcHs4MbYd8JgAoF&sortby=collectable&lattitude=31.13423"
                           "&longitude=29.97917&radius=100&collectable_Type=QR\"\n";

  const std::string local = "http://127.0.0.1:";
  const double nginxRate = Wrk(*wrk, local + std::to_string(anchor.Port()) + "/ping", threads, seconds);
  const double pingRate = Wrk(*wrk, local + std::to_string(app.Port()) + "/ping", threads, seconds);
  const double aroundRate =
      Wrk(*wrk, local + std::to_string(app.Port()) + "/api/getplacebyname.php", threads, seconds, script.string());
  bench::Report({"server /ping" + cores, pingRate, "nginx fixed answer", nginxRate, "requests/s", bench::Better::Higher,
                 bench::GoalOn::Ratio, 0.5});
  bench::Report({"server check-around" + cores, aroundRate, "nginx fixed answer", nginxRate, "requests/s",
                 bench::Better::Higher, bench::GoalOn::Ratio, 0.5});
  app.Stop();
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}

#pragma once
// A built waymark-server running as a process of its own, as an operator starts it: its port
// read off the line it prints once it listens, stopped (or killed) when the test says so.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace server::testing {

class ServerProcess {
 public:
  ServerProcess() = default;
  ~ServerProcess() { Stop(SIGTERM); }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // Starts `binary` with `args` and waits up to 30 s for it to listen; false with `error`.
  bool Start(const std::string& binary, const std::vector<std::string>& args, std::string& error) {
    int out[2];
    if (pipe(out) != 0) {
      error = "no pipe";
      return false;
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(binary.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      close(out[1]);
      execv(binary.c_str(), argv.data());
      _exit(127);
    }
    close(out[1]);
    std::string printed;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (printed.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd wait{out[0], POLLIN, 0};
      if (poll(&wait, 1, 100) <= 0) continue;
      char buffer[256];
      const ssize_t n = read(out[0], buffer, sizeof buffer);
      if (n <= 0) break;
      printed.append(buffer, static_cast<size_t>(n));
    }
    close(out[0]);
    const std::string kListening = "listening on http://";
    const size_t at = printed.find(kListening);
    const size_t colon = at == std::string::npos ? std::string::npos : printed.find(':', at + kListening.size());
    if (colon == std::string::npos) {
      error = "the server did not start: " + printed;
      Stop(SIGKILL);
      return false;
    }
    port_ = std::stoi(printed.substr(colon + 1));
    return true;
  }

  // Ends the process with `signal` and reaps it.
  void Stop(int signal) {
    if (pid_ <= 0) return;
    kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

  int Port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace server::testing

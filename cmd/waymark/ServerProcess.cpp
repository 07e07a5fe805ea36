/*
 * Starts a server child, learns its address from its output and clears up after it. Start makes a
 * temporary folder, forks, and reads the child's stdout through a pipe until a line is complete,
 * then cuts baseUrl_ out of it. The probe and tile addresses are derived from baseUrl_, so they
 * are useful only after Start has succeeded. Stop ends the child before it removes the folder, and
 * also runs from the destructor.
 */
#include "ServerProcess.h"

#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace waymark {

ServerProcess::~ServerProcess() { Stop(); }

platform::Result<void> ServerProcess::Start(const std::string& executable, double timeoutSeconds) {
  char pattern[] = "/tmp/waymark-demo-XXXXXX";
  if (!mkdtemp(pattern)) {
    return platform::Failure("cannot make a temporary folder for the demo server");
  }
  // Recorded at once, so that Stop can remove the folder whichever later step fails.
  dir_ = pattern;
  int out[2];
  if (pipe(out) != 0) {
    return platform::Failure("cannot make a pipe");
  }
  const std::string db = dir_ + "/waymark.db";
  const std::string data = dir_ + "/data";
  std::vector<std::string> args = {executable, "--host", "127.0.0.1", "--port", "0",   "--db",
                                   db,         "--data", data,        "--seed", "demo"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ == 0) {
    // The demo server lives only as long as the app: should the app be killed, the kernel
    // ends the server too rather than leaving it behind on its port.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent died before prctl took effect, no signal would come, so the child checks and
    // leaves by itself.
    if (getppid() != parent) _exit(1);
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    execv(executable.c_str(), argv.data());
    _exit(127);
  }
  // While the parent held this write end, read could not report end of file after the child's
  // death.
  close(out[1]);
  if (pid_ < 0) {
    close(out[0]);
    pid_ = -1;
    return platform::Failure("cannot start " + executable);
  }
  // Read its first line: "waymark-server listening on http://127.0.0.1:PORT/api/".
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
  while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd p{out[0], POLLIN, 0};
    // Slices of 100 ms let the deadline be checked while the child is silent.
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[256];
    const ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    line.append(buf, static_cast<std::size_t>(n));
  }
  close(out[0]);
  const auto at = line.find("http://");
  if (at == std::string::npos) {
    Stop();
    return platform::Failure("the demo server did not start: " + line);
  }
  baseUrl_ = line.substr(at, line.find_first_of(" \r\n", at) - at);
  return {};
}

std::string ServerProcess::ProbeUrl() const {
  const auto api = baseUrl_.rfind("/api/");
  return (api == std::string::npos ? baseUrl_ : baseUrl_.substr(0, api)) + "/ping";
}

std::string ServerProcess::TileUrlTemplate() const {
  const auto api = baseUrl_.rfind("/api/");
  return (api == std::string::npos ? baseUrl_ : baseUrl_.substr(0, api)) + "/tiles/{z}/{x}/{y}.png";
}

void ServerProcess::Stop() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    // Up to 50 checks 20 ms apart give the child about a second to finish.
    for (int i = 0; i < 50 && waitpid(pid_, &status, WNOHANG) == 0; ++i) usleep(20000);
    // For a child already reaped above this returns -1, not 0, so SIGKILL goes only to one still
    // running.
    if (waitpid(pid_, &status, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
    pid_ = -1;
  }
  if (!dir_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    dir_.clear();
  }
}

}  // namespace waymark

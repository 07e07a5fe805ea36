#pragma once
// PHP-FPM (Debian's php-fpm) as a benchmark starts it beside nginx: in the foreground, with a
// pool of a fixed number of workers listening on a Unix socket in a folder of its own, stopped
// with the object. nginx hands it requests through fastcgi_pass to Socket().
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/ChildProcess.h"

namespace bench {

// The php-fpm program in /usr/sbin (Debian names it after its version), or nothing.
inline std::optional<std::string> PhpFpmBinary() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/usr/sbin", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("php-fpm", 0) == 0) return entry.path().string();
  }
  return std::nullopt;
}

class PhpFpm {
 public:
  PhpFpm(const std::string& binary, const std::filesystem::path& dir, int workers, const std::vector<int>& cpus)
      : dir_(dir) {
    std::filesystem::create_directories(dir);
    const std::filesystem::path conf = dir / "php-fpm.conf";
    std::ofstream out(conf);
    // Static workers that live for the whole run, as a tuned deployment keeps them.
    out << "[global]\npid = " << PidFile().string() << "\nerror_log = " << (dir / "php-fpm.log").string()
        << "\ndaemonize = no\n[bench]\nlisten = "
        << Socket().string()
        // nginx's workers drop to another user: the socket is theirs to reach too.
        << "\nlisten.mode = 0666\npm = static\npm.max_children = " << workers
        << "\npm.max_requests = 0\n"
        // What a script fails with goes to the log, not to the answer.
        << "catch_workers_output = yes\nphp_admin_flag[log_errors] = on\nphp_admin_value[error_log] = "
        << (dir / "php-errors.log").string() << "\n";
    out.close();
    // -R: the benchmark may run as root, and the workers are its own.
    process_ = std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{binary, "--nodaemonize", "-R", "--fpm-config", conf.string()}, SIGQUIT, cpus,
        (dir / "php-fpm.out").string());
  }
  std::filesystem::path Socket() const { return dir_ / "php-fpm.sock"; }
  std::filesystem::path PidFile() const { return dir_ / "php-fpm.pid"; }
  bool Running() { return process_->Running(); }

 private:
  std::filesystem::path dir_;
  std::unique_ptr<testsupport::ChildProcess> process_;
};

}  // namespace bench

#include "platform/storage/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace platform::storage {
namespace {

std::string Why(const char* step, const std::filesystem::path& path, int error) {
  return std::string(step) + " " + path.string() + ": " + std::strerror(error);
}

// Closes the descriptor and, unless released, removes the temporary file.
class TemporaryGuard {
 public:
  TemporaryGuard(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
  ~TemporaryGuard() {
    if (fd_ >= 0) ::close(fd_);
    if (!kept_) ::unlink(path_.c_str());
  }
  TemporaryGuard(const TemporaryGuard&) = delete;
  TemporaryGuard& operator=(const TemporaryGuard&) = delete;

  int fd() const { return fd_; }
  int Close() {
    const int rc = ::close(fd_);
    fd_ = -1;
    return rc;
  }
  void Keep() { kept_ = true; }

 private:
  int fd_;
  std::filesystem::path path_;
  bool kept_ = false;
};

int OpenTemporary(const std::filesystem::path& temporary) {
  constexpr int kFlags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW;
  int fd = ::open(temporary.c_str(), kFlags, 0600);
  if (fd < 0 && (errno == ELOOP || errno == EISDIR || errno == EACCES)) {
    // A leftover that is no plain file of ours (a link, a folder, read-only): clear it once.
    std::error_code ignored;
    std::filesystem::remove_all(temporary, ignored);
    fd = ::open(temporary.c_str(), kFlags, 0600);
  }
  return fd;
}

}  // namespace

std::filesystem::path AtomicFile::TemporaryFor(const std::filesystem::path& path) {
  std::filesystem::path temporary = path;
  temporary += ".tmp";
  return temporary;
}

Result<void> AtomicFile::Write(const std::filesystem::path& path, std::string_view content) {
  const std::filesystem::path temporary = TemporaryFor(path);
  const int fd = OpenTemporary(temporary);
  if (fd < 0) return Failure(Why("cannot create", temporary, errno));
  TemporaryGuard guard(fd, temporary);
  // The content may be shared with other users of the machine only through the owner.
  ::fchmod(fd, 0600);

  const char* data = content.data();
  std::size_t left = content.size();
  while (left > 0) {
    const ssize_t written = ::write(guard.fd(), data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return Failure(Why("cannot write", temporary, errno));
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  if (::fsync(guard.fd()) != 0) return Failure(Why("cannot flush", temporary, errno));
  if (guard.Close() != 0) return Failure(Why("cannot close", temporary, errno));
  if (::rename(temporary.c_str(), path.c_str()) != 0) return Failure(Why("cannot replace", path, errno));
  guard.Keep();  // it is `path` now

  // The rename itself lives in the folder; without this a crash could bring the old name back.
  std::filesystem::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return Failure(Why("cannot open folder", folder, errno));
  const int synced = ::fsync(dir);
  const int syncError = errno;
  ::close(dir);
  if (synced != 0) return Failure(Why("cannot flush folder", folder, syncError));
  return {};
}

}  // namespace platform::storage

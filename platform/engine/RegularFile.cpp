#include "platform/engine/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

std::string KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a pipe";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

std::string SizeText(std::uint64_t bytes) {
  constexpr std::uint64_t kMiB = std::uint64_t{1024} * 1024;
  if (bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  return std::to_string(bytes) + " bytes";
}

// Closes the descriptor on every way out.
struct Descriptor {
  int fd;
  explicit Descriptor(int open) : fd(open) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

Result<std::string> ReadRegularFile(const std::string& path, std::uint64_t maxBytes, FileLinks links) {
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer; the type is
  // checked on the open descriptor, so nothing can be swapped in between.
  int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
  if (links == FileLinks::kRefuse) flags |= O_NOFOLLOW;
  const Descriptor file(::open(path.c_str(), flags));
  if (file.fd < 0) {
    const int error = errno;
    if (error == ELOOP && links == FileLinks::kRefuse) return Failure(path + " is a link, not a file");
    return Failure("cannot open " + path + ": " + std::strerror(error));
  }
  struct stat info {};
  if (::fstat(file.fd, &info) != 0) return Failure("cannot read " + path + ": " + std::strerror(errno));
  if (!S_ISREG(info.st_mode)) return Failure(path + " is " + KindOf(info.st_mode) + ", not a file");
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (size > maxBytes) return Failure(path + " is larger than " + SizeText(maxBytes));
  std::string content(static_cast<size_t>(size), '\0');
  size_t got = 0;
  while (got < content.size()) {
    const ssize_t n = ::read(file.fd, content.data() + got, content.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Failure("cannot read " + path + ": " + std::strerror(errno));
    if (n == 0) return Failure("cannot read " + path + ": it shrank while being read");
    got += static_cast<size_t>(n);
  }
  return content;
}

}  // namespace platform

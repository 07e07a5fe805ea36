/*
 * Reads a file through one descriptor, testing type and size on it, so the file tested is the file
 * read.
 */
#include "server/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace server {

std::optional<std::string> ReadRegularFile(const std::string& path, std::uint64_t maxBytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> bytes;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_size) <= maxBytes) {
    std::string content(static_cast<size_t>(info.st_size), '\0');
    size_t got = 0;
    // A read may return fewer bytes than asked for. If the file ends early, got stays short and
    // the partial content is dropped.
    while (got < content.size()) {
      const ssize_t n = ::read(fd, content.data() + got, content.size() - got);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    if (got == content.size()) bytes = std::move(content);
  }
  ::close(fd);
  return bytes;
}

}  // namespace server

/*
 * Sends each line to the active capture, if there is one, and then to the log file or else stderr.
 * g_mutex guards the shared sink state and keeps lines from different threads whole. A capture's
 * entries have their own mutex, which Write takes while holding g_mutex; the reading methods take
 * only the capture's.
 */
#include "platform/engine/Debug.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace platform {
namespace {
std::mutex g_mutex;
std::FILE* g_file = nullptr;
bool g_quiet = false;
Debug::Capture* g_capture = nullptr;

void WriteLine(std::FILE* out, Debug::Level level, std::string_view line) {
  if (level == Debug::Level::Error) std::fwrite(Debug::kErrorMark.data(), 1, Debug::kErrorMark.size(), out);
  std::fwrite(line.data(), 1, line.size(), out);
  std::fputc('\n', out);
}
}  // namespace

bool Debug::LogToFile(const std::string& path) {
  std::lock_guard lock(g_mutex);
  // The old file is closed before the new one is tried, so after a failure lines go to stderr.
  if (g_file) std::fclose(g_file);
  g_file = nullptr;
  if (path.empty()) return true;
  // The log holds the user id, which is what the backend takes as the login: a log file is
  // the owner's alone, also when an earlier run left it readable by others. Devices and pipes
  // (/dev/stderr, a FIFO to a collector) keep the modes they have.
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd < 0) return false;
  struct stat info {};
  const bool file = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  // The mode given to open applies only to a file it creates. An existing one at 0644 is narrowed
  // to 0600 here, and refused if that fails.
  const bool ownerOnly = !file || (info.st_mode & (S_IRWXG | S_IRWXO)) == 0 || ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
  // Once fdopen succeeds the stream owns fd and fclose ends both; only on failure is fd closed by
  // hand.
  if (!ownerOnly || (g_file = ::fdopen(fd, "a")) == nullptr) {
    ::close(fd);
    return false;
  }
  return true;
}

void Debug::SetQuiet(bool quiet) {
  std::lock_guard lock(g_mutex);
  g_quiet = quiet;
}

void Debug::Write(Level level, std::string_view line) {
  std::lock_guard lock(g_mutex);
  if (g_capture) {
    std::lock_guard capture_lock(g_capture->mutex_);
    g_capture->entries_.push_back({level, std::string(line)});
  }
  if (g_file) {
    WriteLine(g_file, level, line);
    // Flushed at each line, so lines already written are not lost in the buffer if the process
    // crashes.
    std::fflush(g_file);
  } else if (!g_quiet || level == Level::Error) {
    WriteLine(stderr, level, line);
  }
}

Debug::Capture::Capture() {
  std::lock_guard lock(g_mutex);
  g_capture = this;
}

Debug::Capture::~Capture() {
  std::lock_guard lock(g_mutex);
  // A later capture may have taken this one's place, and then it stays registered. Holding g_mutex
  // also waits out a Write that is still adding to this capture.
  if (g_capture == this) g_capture = nullptr;
}

std::vector<std::string> Debug::Capture::Lines() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  out.reserve(entries_.size());
  for (const auto& e : entries_) out.push_back(e.text);
  return out;
}

std::vector<std::string> Debug::Capture::Errors() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& e : entries_)
    if (e.level == Level::Error) out.push_back(e.text);
  return out;
}

// An empty fragment is found in any line, so it only tells whether something was captured.
bool Debug::Capture::Contains(std::string_view fragment) const {
  std::lock_guard lock(mutex_);
  for (const auto& e : entries_)
    if (e.text.find(fragment) != std::string::npos) return true;
  return false;
}

bool Debug::Capture::HasLine(std::string_view line) const {
  std::lock_guard lock(mutex_);
  for (const auto& e : entries_)
    if (e.text == line) return true;
  return false;
}

void Debug::Capture::Clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

}  // namespace platform

#include "platform/engine/Debug.h"

#include <cstdio>

namespace platform {
namespace {
std::mutex g_mutex;
std::FILE* g_file = nullptr;
bool g_quiet = false;
Debug::Capture* g_capture = nullptr;
}  // namespace

void Debug::Log(std::string_view line) { Write(line); }
void Debug::LogError(std::string_view line) { Write(line); }

bool Debug::LogToFile(const std::string& path) {
  std::lock_guard lock(g_mutex);
  if (g_file) std::fclose(g_file);
  g_file = nullptr;
  if (path.empty()) return true;
  g_file = std::fopen(path.c_str(), "a");
  return g_file != nullptr;
}

void Debug::SetQuiet(bool quiet) {
  std::lock_guard lock(g_mutex);
  g_quiet = quiet;
}

void Debug::Write(std::string_view line) {
  std::lock_guard lock(g_mutex);
  if (g_capture) {
    std::lock_guard capture_lock(g_capture->mutex_);
    g_capture->lines_.emplace_back(line);
  }
  if (g_file) {
    std::fwrite(line.data(), 1, line.size(), g_file);
    std::fputc('\n', g_file);
    std::fflush(g_file);
  } else if (!g_quiet) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
  }
}

Debug::Capture::Capture() {
  std::lock_guard lock(g_mutex);
  g_capture = this;
}

Debug::Capture::~Capture() {
  std::lock_guard lock(g_mutex);
  if (g_capture == this) g_capture = nullptr;
}

std::vector<std::string> Debug::Capture::Lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

bool Debug::Capture::Contains(std::string_view fragment) const {
  std::lock_guard lock(mutex_);
  for (const auto& l : lines_)
    if (l.find(fragment) != std::string::npos) return true;
  return false;
}

bool Debug::Capture::HasLine(std::string_view line) const {
  std::lock_guard lock(mutex_);
  for (const auto& l : lines_)
    if (l == line) return true;
  return false;
}

void Debug::Capture::Clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
}

}  // namespace platform

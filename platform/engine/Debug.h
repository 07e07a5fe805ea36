#pragma once
// The app's debug log: one sink for plain lines. Running, it writes to stderr or a file;
// tests capture it to check what was (and was not) written.
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Debug {
 public:
  static void Log(std::string_view line);
  static void LogError(std::string_view line);

  // Writes every line to `path` instead of stderr; an empty path goes back to stderr.
  static bool LogToFile(const std::string& path);
  // Silences stderr (a capture still sees every line).
  static void SetQuiet(bool quiet);

  // Records every line logged while it lives. One capture at a time.
  class Capture {
   public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;
    std::vector<std::string> Lines() const;
    bool Contains(std::string_view fragment) const;  // some line holds fragment
    bool HasLine(std::string_view line) const;       // some line equals line
    void Clear();

   private:
    friend class Debug;
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
  };

 private:
  static void Write(std::string_view line);
};

}  // namespace platform

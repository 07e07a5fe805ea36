#pragma once
// The app's debug log: one sink for plain lines, each with a level. Running, it writes to
// stderr or a file, where an error line is marked as one and is written even when the log
// is quiet; tests capture it to check what was (and was not) written.
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Debug {
 public:
  enum class Level { Info, Error };

  static void Log(std::string_view line) { Write(Level::Info, line); }
  static void LogError(std::string_view line) { Write(Level::Error, line); }
  static void Write(Level level, std::string_view line);

  // What marks an error line on stderr and in the file (a capture keeps the bare text).
  static constexpr std::string_view kErrorMark = "error: ";

  // Writes every line to `path` instead of stderr; an empty path goes back to stderr.
  static bool LogToFile(const std::string& path);
  // Silences the plain lines on stderr; errors are still written, and a capture still sees
  // every line.
  static void SetQuiet(bool quiet);

  // Records every line logged while it lives, with the text as logged. One capture at a time.
  class Capture {
   public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;
    std::vector<std::string> Lines() const;          // every line, in order
    std::vector<std::string> Errors() const;         // the error lines only, in order
    bool Contains(std::string_view fragment) const;  // some line holds fragment
    bool HasLine(std::string_view line) const;       // some line equals line
    void Clear();

   private:
    friend class Debug;
    struct Entry {
      Level level;
      std::string text;
    };
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
  };
};

}  // namespace platform

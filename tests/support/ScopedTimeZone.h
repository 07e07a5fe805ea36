#pragma once
// The process's time zone set for one test and put back after it, so that a case about a
// zone's offset means the same on a machine in UTC as anywhere else.
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace testsupport {

class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const std::string& tz) {
    if (const char* saved = std::getenv("TZ")) saved_ = saved;
    Set(tz);
  }
  ~ScopedTimeZone() {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

  // localtime_r need not read TZ again by itself: tzset makes it.
  static void Set(const std::string& tz) {
    setenv("TZ", tz.c_str(), 1);
    tzset();
  }

 private:
  std::optional<std::string> saved_;
};

}  // namespace testsupport

#pragma once
// A private D-Bus system bus (dbus-daemon with no service files and an open policy) for the
// cases that run a real system service beside themselves; points this process's system bus
// at it, so the sources under test connect there. Also the waits those cases share.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace testsupport {
class ChildProcess;
}

namespace devicetest {

// Long enough for a loaded 2-core machine under ThreadSanitizer.
constexpr std::chrono::seconds kGenerous{60};

// Polls `done` every 20 ms until it holds or `limit` passes; whether it held.
bool Eventually(const std::function<bool()>& done, std::chrono::seconds limit = kGenerous);

class PrivateSystemBus {
 public:
  // `extra`: configuration laid over the open default, such as a policy file's <include> or a
  // <servicedir> of services the bus can start.
  explicit PrivateSystemBus(const std::filesystem::path& folder, const std::string& extra = {});
  ~PrivateSystemBus();
  PrivateSystemBus(const PrivateSystemBus&) = delete;
  PrivateSystemBus& operator=(const PrivateSystemBus&) = delete;
  bool Running() const { return !address_.empty(); }
  const std::string& address() const { return address_; }
  // Whether `name` has an owner on this bus now.
  bool Owned(const char* name) const;

 private:
  std::unique_ptr<testsupport::ChildProcess> daemon_;
  std::string address_;
};

}  // namespace devicetest

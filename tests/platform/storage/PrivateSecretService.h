#pragma once
// A real Secret Service for tests: a private D-Bus session bus and gnome-keyring-daemon with
// its login collection unlocked, every file of both under one test folder, so the user's own
// keyring is never touched. Points this process's session bus at it; create it before
// anything in the process talks to D-Bus. Both daemons stop with it (and with the process).
#include <sys/types.h>

#include <filesystem>
#include <string>

namespace platform::storage::testing {

class PrivateSecretService {
 public:
  explicit PrivateSecretService(const std::filesystem::path& root);
  ~PrivateSecretService();
  PrivateSecretService(const PrivateSecretService&) = delete;
  PrivateSecretService& operator=(const PrivateSecretService&) = delete;

  bool Running() const { return error_.empty(); }
  const std::string& error() const { return error_; }  // why it did not start
  const std::string& BusAddress() const { return busAddress_; }

 private:
  bool StartBus();
  bool StartKeyring();
  bool WaitForDefaultCollection();

  std::filesystem::path root_;
  pid_t bus_ = -1;
  pid_t keyring_ = -1;
  std::string busAddress_;
  std::string error_;
};

// Points every folder that the keyring and libsecret use (HOME and the XDG folders) into
// `root`, so that nothing written during a test lands outside it.
void UseFoldersUnder(const std::filesystem::path& root);

}  // namespace platform::storage::testing

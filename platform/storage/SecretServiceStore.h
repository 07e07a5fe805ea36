#pragma once
// A CredentialStore on the desktop's Secret Service (GNOME Keyring, KWallet) over D-Bus,
// through libsecret. Secrets go to the user's default collection so they persist.
#include <chrono>

#include "platform/storage/CredentialStore.h"

namespace platform::storage {

class SecretServiceStore final : public CredentialStore {
 public:
  // Each call blocks its caller for at most `timeout`: a key store that does not answer
  // in time (a hung service, a prompt nobody sees) is cancelled and reported as failed.
  static constexpr std::chrono::milliseconds kDefaultTimeout{5000};

  explicit SecretServiceStore(std::chrono::milliseconds timeout = kDefaultTimeout);

  bool Available() override;
  Result<void> Store(std::string_view key, std::string_view secret) override;
  std::optional<std::string> Lookup(std::string_view key) override;
  Result<void> Clear(std::string_view key) override;

 private:
  std::chrono::milliseconds timeout_;
};

}  // namespace platform::storage

#pragma once
// Protected storage for secrets such as a remembered password, kept by the operating
// system's key store. Implementations never write a secret to a file or a log, and have
// no clear-text fallback: where the key store cannot be reached, storing fails.
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/Result.h"

namespace platform::storage {

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;

  // Whether the key store answers right now.
  virtual bool Available() = 0;
  // Stores `secret` under `key`, replacing an earlier one.
  virtual Result<void> Store(std::string_view key, std::string_view secret) = 0;
  // The secret last stored under `key`; nullopt when there is none or the store cannot
  // be reached (the reason goes to the log).
  virtual std::optional<std::string> Lookup(std::string_view key) = 0;
  // Removes the secret under `key`; removing one that is not there succeeds.
  virtual Result<void> Clear(std::string_view key) = 0;
};

}  // namespace platform::storage

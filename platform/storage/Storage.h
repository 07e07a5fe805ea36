#pragma once
// The device's storage as the app reaches it: the stored settings and the protected
// credential store. Tests and the headless runner point them elsewhere.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/engine/Task.h"
#include "platform/storage/CredentialStore.h"
#include "platform/storage/StoredSettings.h"

namespace platform::storage {

class Storage {
 public:
  static StoredSettings& Settings();
  // The store itself: its calls block (a locked or hung key store for seconds), so the app
  // reaches it through the background calls below; direct calls are for tools and tests.
  static CredentialStore& Credentials();

  // The credential store's calls, run off the main thread and reaching the store in the
  // order they were made. Each holds on to the store it started with, so replacing the
  // store meanwhile is safe.
  static Task<std::optional<std::string>> LookupCredential(std::string key);
  static Task<Result<void>> StoreCredential(std::string key, std::string secret);
  static Task<Result<void>> ClearCredential(std::string key);

  // Settings in `folder` from now on (a fresh read of that folder's file).
  static void UseSettingsFolder(const std::filesystem::path& folder);
  static void UseCredentials(std::unique_ptr<CredentialStore> store);
};

}  // namespace platform::storage

#pragma once
// The device's storage as the app reaches it: the stored settings and the protected
// credential store. Tests and the headless runner point them elsewhere.
#include <filesystem>
#include <memory>

#include "platform/storage/CredentialStore.h"
#include "platform/storage/StoredSettings.h"

namespace platform::storage {

class Storage {
 public:
  static StoredSettings& Settings();
  static CredentialStore& Credentials();

  // Settings in `folder` from now on (a fresh read of that folder's file).
  static void UseSettingsFolder(const std::filesystem::path& folder);
  static void UseCredentials(std::unique_ptr<CredentialStore> store);
};

}  // namespace platform::storage

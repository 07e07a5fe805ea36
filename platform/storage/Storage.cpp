#include "platform/storage/Storage.h"

#include <algorithm>

#include "platform/storage/SecretServiceStore.h"

namespace platform::storage {
namespace {
std::unique_ptr<StoredSettings>& SettingsSlot() {
  static std::unique_ptr<StoredSettings> settings;
  return settings;
}
std::shared_ptr<CredentialStore>& CredentialSlot() {
  static std::shared_ptr<CredentialStore> store;
  return store;
}

std::shared_ptr<CredentialStore> CurrentCredentials() {
  auto& slot = CredentialSlot();
  if (!slot) slot = std::make_shared<SecretServiceStore>();
  return slot;
}
}  // namespace

StoredSettings& Storage::Settings() {
  auto& slot = SettingsSlot();
  if (!slot) slot = std::make_unique<StoredSettings>(StoredSettings::DefaultFolder());
  return *slot;
}

CredentialStore& Storage::Credentials() { return *CurrentCredentials(); }

Task<std::optional<std::string>> Storage::LookupCredential(std::string key) {
  return Task<std::optional<std::string>>::Start(
      [store = CurrentCredentials(), key = std::move(key)] { return store->Lookup(key); });
}

Task<Result> Storage::StoreCredential(std::string key, std::string secret) {
  return Task<Result>::Start(
      [store = CurrentCredentials(), key = std::move(key), secret = std::move(secret)]() mutable {
        Result stored = store->Store(key, secret);
        // Our copy of the secret is wiped before its memory is given back.
        std::fill(secret.begin(), secret.end(), '\0');
        return stored;
      });
}

Task<Result> Storage::ClearCredential(std::string key) {
  return Task<Result>::Start([store = CurrentCredentials(), key = std::move(key)] { return store->Clear(key); });
}

void Storage::UseSettingsFolder(const std::filesystem::path& folder) {
  // The old settings go first: their destructor finishes their writes, which the new ones
  // may be about to read back.
  SettingsSlot().reset();
  SettingsSlot() = std::make_unique<StoredSettings>(folder);
}

void Storage::UseCredentials(std::unique_ptr<CredentialStore> store) { CredentialSlot() = std::move(store); }

}  // namespace platform::storage

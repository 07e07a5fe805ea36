#include "platform/storage/Storage.h"

#include "platform/storage/SecretServiceStore.h"

namespace platform::storage {
namespace {
std::unique_ptr<StoredSettings>& SettingsSlot() {
  static std::unique_ptr<StoredSettings> settings;
  return settings;
}
std::unique_ptr<CredentialStore>& CredentialSlot() {
  static std::unique_ptr<CredentialStore> store;
  return store;
}
}  // namespace

StoredSettings& Storage::Settings() {
  auto& slot = SettingsSlot();
  if (!slot) slot = std::make_unique<StoredSettings>(StoredSettings::DefaultFolder());
  return *slot;
}

CredentialStore& Storage::Credentials() {
  auto& slot = CredentialSlot();
  if (!slot) slot = std::make_unique<SecretServiceStore>();
  return *slot;
}

void Storage::UseSettingsFolder(const std::filesystem::path& folder) {
  SettingsSlot() = std::make_unique<StoredSettings>(folder);
}

void Storage::UseCredentials(std::unique_ptr<CredentialStore> store) { CredentialSlot() = std::move(store); }

}  // namespace platform::storage

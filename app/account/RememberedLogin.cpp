/*
 * Maps each part of the remembered login to its key and its store. The choice and the ID are read
 * and written directly in the settings, while the password calls return a task that the caller
 * polls for its outcome.
 */
#include "app/account/RememberedLogin.h"

#include "platform/storage/Storage.h"

namespace app {

using platform::storage::Storage;

namespace {
// These keys address what earlier runs stored; under a changed key, a login already remembered
// would no longer be found.
constexpr const char* kRememberKey = "REMEMBER";
constexpr const char* kIdKey = "ID";
constexpr const char* kPasswordKey = "PASSWORD";
}  // namespace

int RememberedLogin::Remember() { return Storage::Settings().GetInt(kRememberKey, 0); }
void RememberedLogin::SetRemember(int value) { Storage::Settings().SetInt(kRememberKey, value); }
std::string RememberedLogin::Id() { return Storage::Settings().GetString(kIdKey); }
void RememberedLogin::SetId(const std::string& value) { Storage::Settings().SetString(kIdKey, value); }
void RememberedLogin::ForgetId() { Storage::Settings().DeleteKey(kIdKey); }

platform::Task<std::optional<std::string>> RememberedLogin::Password() {
  return Storage::LookupCredential(kPasswordKey);
}

platform::Task<platform::Result<void>> RememberedLogin::SetPassword(std::string value) {
  return Storage::StoreCredential(kPasswordKey, std::move(value));
}

platform::Task<platform::Result<void>> RememberedLogin::ForgetPassword() {
  return Storage::ClearCredential(kPasswordKey);
}

}  // namespace app

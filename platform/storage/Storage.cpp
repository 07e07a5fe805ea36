#include "platform/storage/Storage.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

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

// Key-store calls run on whichever worker is free, but must reach the store in the order the
// app made them, or an older password could overwrite a newer one. Each call takes a ticket
// when it is made and waits for its turn.
class CallOrder {
 public:
  std::uint64_t Take() { return next_.fetch_add(1); }
  template <class Call>
  auto InTurn(std::uint64_t ticket, Call&& call) {
    std::unique_lock lock(mutex_);
    turn_.wait(lock, [&] { return serving_ == ticket; });
    lock.unlock();
    struct Next {
      CallOrder& order;
      ~Next() {
        {
          std::lock_guard lock(order.mutex_);
          ++order.serving_;
        }
        order.turn_.notify_all();
      }
    } next{*this};
    return call();
  }

 private:
  std::atomic<std::uint64_t> next_{0};
  std::mutex mutex_;
  std::condition_variable turn_;
  std::uint64_t serving_ = 0;
};

CallOrder& CredentialCalls() {
  // Never destroyed: a worker may still be handing the turn on while the process exits.
  static CallOrder* order = new CallOrder;
  return *order;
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
      [store = CurrentCredentials(), key = std::move(key), ticket = CredentialCalls().Take()] {
        return CredentialCalls().InTurn(ticket, [&] { return store->Lookup(key); });
      });
}

Task<Result<void>> Storage::StoreCredential(std::string key, std::string secret) {
  return Task<Result<void>>::Start([store = CurrentCredentials(), key = std::move(key), secret = std::move(secret),
                                    ticket = CredentialCalls().Take()]() mutable {
    Result<void> stored = CredentialCalls().InTurn(ticket, [&] { return store->Store(key, secret); });
    // Our copy of the secret is wiped before its memory is given back.
    std::fill(secret.begin(), secret.end(), '\0');
    return stored;
  });
}

Task<Result<void>> Storage::ClearCredential(std::string key) {
  return Task<Result<void>>::Start(
      [store = CurrentCredentials(), key = std::move(key), ticket = CredentialCalls().Take()] {
        return CredentialCalls().InTurn(ticket, [&] { return store->Clear(key); });
      });
}

void Storage::UseSettingsFolder(const std::filesystem::path& folder) {
  // The old settings go first: their destructor finishes their writes, which the new ones
  // may be about to read back.
  SettingsSlot().reset();
  SettingsSlot() = std::make_unique<StoredSettings>(folder);
}

void Storage::UseCredentials(std::unique_ptr<CredentialStore> store) { CredentialSlot() = std::move(store); }

}  // namespace platform::storage

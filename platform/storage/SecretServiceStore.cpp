#include "platform/storage/SecretServiceStore.h"

#include <libsecret/secret.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "platform/engine/Debug.h"

namespace platform::storage {
namespace {

constexpr const char* kKeyAttribute = "key";

const SecretSchema* Schema() {
  static const SecretSchema schema = {
      "org.waymark.Credential",
      SECRET_SCHEMA_NONE,
      {{kKeyAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr};
  return &schema;
}

// Cancels a blocking libsecret call when it outlasts its time. libsecret's own calls wait
// on D-Bus for up to its default timeout (about 25 s) and a locked collection can wait on a
// prompt forever; a cancellable cut by a watchdog thread bounds both.
class Deadline {
 public:
  explicit Deadline(std::chrono::milliseconds timeout) : cancellable_(g_cancellable_new()) {
    watchdog_ = std::thread([this, timeout] {
      std::unique_lock lock(mutex_);
      if (!done_changed_.wait_for(lock, timeout, [this] { return done_; })) {
        expired_ = true;
        g_cancellable_cancel(cancellable_);
      }
    });
  }
  ~Deadline() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    done_changed_.notify_all();
    watchdog_.join();
    g_object_unref(cancellable_);
  }
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;

  GCancellable* cancellable() const { return cancellable_; }
  bool Expired() {
    std::lock_guard lock(mutex_);
    return expired_;
  }

 private:
  GCancellable* cancellable_;
  std::mutex mutex_;
  std::condition_variable done_changed_;
  bool done_ = false;
  bool expired_ = false;
  std::thread watchdog_;
};

// Takes the error out of `error` (freeing it) as a text for the log.
std::string Describe(GError*& error, Deadline& deadline, std::chrono::milliseconds timeout) {
  std::string text;
  if (deadline.Expired()) {
    text = "no answer from the Secret Service within " + std::to_string(timeout.count()) + " ms";
  } else if (error) {
    text = error->message;
  } else {
    text = "unknown error";
  }
  g_clear_error(&error);
  return text;
}

}  // namespace

SecretServiceStore::SecretServiceStore(std::chrono::milliseconds timeout) : timeout_(timeout) {}

bool SecretServiceStore::Available() {
  Deadline deadline(timeout_);
  GError* error = nullptr;
  // Opening a session is a real round trip to the service, not just a connection to the bus.
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, deadline.cancellable(), &error);
  if (!service) {
    Debug::Log("Secret Service unavailable: " + Describe(error, deadline, timeout_));
    return false;
  }
  g_object_unref(service);
  return true;
}

Result<void> SecretServiceStore::Store(std::string_view key, std::string_view secret) {
  const std::string keyText(key);
  std::string secretText(secret);
  const std::string label = "Waymark " + keyText;
  Deadline deadline(timeout_);
  GError* error = nullptr;
  const gboolean stored =
      secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secretText.c_str(),
                                 deadline.cancellable(), &error, kKeyAttribute, keyText.c_str(), nullptr);
  // Our copy of the secret is wiped before its memory is given back.
  std::memset(secretText.data(), 0, secretText.size());
  if (!stored) return Failure("cannot store " + keyText + ": " + Describe(error, deadline, timeout_));
  return {};
}

std::optional<std::string> SecretServiceStore::Lookup(std::string_view key) {
  const std::string keyText(key);
  Deadline deadline(timeout_);
  GError* error = nullptr;
  gchar* found =
      secret_password_lookup_sync(Schema(), deadline.cancellable(), &error, kKeyAttribute, keyText.c_str(), nullptr);
  if (!found) {
    if (error || deadline.Expired()) {
      Debug::Log("cannot look up " + keyText + ": " + Describe(error, deadline, timeout_));
    }
    return std::nullopt;
  }
  std::string secret(found);
  secret_password_free(found);  // wipes libsecret's copy
  return secret;
}

Result<void> SecretServiceStore::Clear(std::string_view key) {
  const std::string keyText(key);
  Deadline deadline(timeout_);
  GError* error = nullptr;
  secret_password_clear_sync(Schema(), deadline.cancellable(), &error, kKeyAttribute, keyText.c_str(), nullptr);
  // A false return without an error only means there was nothing to remove.
  if (error || deadline.Expired())
    return Failure("cannot clear " + keyText + ": " + Describe(error, deadline, timeout_));
  return {};
}

}  // namespace platform::storage

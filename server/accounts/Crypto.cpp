#include "server/accounts/Crypto.h"

#include <sodium.h>

#include <vector>

#include "server/http/JobSlots.h"

namespace server {
namespace {

// Four hashes at once (19 MiB each), and 32 more waiting; a login past that is answered
// "busy" at once instead of holding a request thread in the queue.
JobSlots& HashSlots() {
  static JobSlots slots(Crypto::kHashesAtOnce, Crypto::kHashesWaiting);
  return slots;
}

std::string ToHex(const unsigned char* data, size_t size) {
  std::string out(size * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), data, size);
  out.pop_back();
  return out;
}

// argon2id at two passes over 19 MiB, the smallest setting OWASP recommends: about 20 ms a
// check here, against 80 ms for libsodium's "interactive" 64 MiB, so a login answers at
// once. Hashes keep their own parameters, so older stronger ones still verify.
constexpr unsigned long long kOpsLimit = 2;
constexpr size_t kMemLimit = size_t{19} * 1024 * 1024;

}  // namespace

bool Crypto::Init() {
  static const bool ok = sodium_init() >= 0;
  return ok;
}

std::optional<std::string> Crypto::HashPassword(std::string_view password) {
  if (!Init()) return std::nullopt;
  char out[crypto_pwhash_STRBYTES];
  int result = -1;
  HashSlots().RunOrThrow(
      [&] { result = crypto_pwhash_str(out, password.data(), password.size(), kOpsLimit, kMemLimit); });
  if (result != 0) return std::nullopt;
  return std::string(out);
}

bool Crypto::VerifyPassword(const std::string& hash, std::string_view password) {
  if (!Init() || hash.empty() || hash.size() >= crypto_pwhash_STRBYTES) return false;
  int result = -1;
  HashSlots().RunOrThrow([&] { result = crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()); });
  return result == 0;
}

void Crypto::VerifyAgainstDummy(std::string_view password) {
  static const std::string dummy = [] {
    auto hash = HashPassword(RandomHex(16));
    return hash ? *hash : std::string();
  }();
  (void)VerifyPassword(dummy, password);
}

std::string Crypto::RandomHex(size_t bytes) {
  Init();
  std::vector<unsigned char> buf(bytes);
  randombytes_buf(buf.data(), buf.size());
  return ToHex(buf.data(), buf.size());
}

void Crypto::Wipe(std::string& secret) {
  if (!secret.empty()) sodium_memzero(secret.data(), secret.size());
  secret.clear();
}

bool Crypto::ConstantTimeEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a.empty()) return true;
  return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string Crypto::Digest(std::string_view data) {
  Init();
  unsigned char out[crypto_generichash_BYTES];
  crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(data.data()), data.size(), nullptr, 0);
  return ToHex(out, sizeof out);
}

}  // namespace server

#pragma once
// Secrets done with libsodium: argon2id password hashes, random ids, token comparison.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace server {

class Crypto {
 public:
  // Hashes that run at once, and that may wait for a turn; past them HashPassword and
  // VerifyPassword throw ServerBusy.
  static constexpr int kHashesAtOnce = 4;
  static constexpr int kHashesWaiting = 32;
  // The longest password a form may set or check, in bytes: it bounds what one hash reads.
  static constexpr size_t kMaxPasswordBytes = 1024;

  static bool Init();
  // argon2id; at most kHashesAtOnce hashes run at once so that a burst of logins cannot take
  // the machine's memory, and at most kHashesWaiting wait (else ServerBusy is thrown).
  static std::optional<std::string> HashPassword(std::string_view password);
  static bool VerifyPassword(const std::string& hash, std::string_view password);
  // Spends the same work as a real verification, so unknown accounts answer as slowly.
  static void VerifyAgainstDummy(std::string_view password);
  static std::string RandomHex(size_t bytes);
  // Overwrites the text with zeros where it lies (a password once hashed), so that freed
  // memory does not keep it.
  static void Wipe(std::string& secret);
  static bool ConstantTimeEquals(std::string_view a, std::string_view b);
  // Keyless BLAKE2b digest in hex, for storing one-time tokens without their value.
  static std::string Digest(std::string_view data);
};

}  // namespace server

#pragma once
// Demo content: real landmarks of Egypt in several categories, each with a QR code, reward
// points, pictures and collectibles close by, plus one demo user (DemoAccount.h).
#include <chrono>
#include <string>

#include "platform/engine/Result.h"

namespace server {

class Database;
class MediaStore;

class DemoSeed {
 public:
  // Pictures every server needs (places registered from the geocoder); kept when present.
  static bool EnsureDefaultPictures(MediaStore& media);
  // Fills the database when it holds no place and no user yet; an already filled one is left
  // alone.
  static platform::Result<void> SeedIfEmpty(Database& db, MediaStore& media, std::chrono::system_clock::time_point now);
};

}  // namespace server

#pragma once
// The remote picture loader that every card and the profile use: check connectivity, fetch
// the picture by URL, make a sprite of the whole picture (pivot at the centre, 100 pixels per
// unit) and hand it to the target. It runs as a routine on the card's own object, so it ends
// with the card and a late answer has no effect. There is no cache.
#include <functional>
#include <string>

#include "platform/engine/Routine.h"
#include "platform/engine/Sprite.h"

namespace app {

struct PictureLoad {
  std::string url;
  std::function<void(platform::SpritePtr)> onSprite;  // puts the sprite on the target
  bool checkConnectivity = true;                      // the profile picture skips the check and the empty test
  bool skipEmptyUrl = true;
};

platform::Routine LoadPicture(PictureLoad load);

// The URL with every backslash removed: answers may carry "http:\/\/host\/a.png".
std::string WithoutBackslashes(const std::string& url);

}  // namespace app

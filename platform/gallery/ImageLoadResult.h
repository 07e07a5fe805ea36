#pragma once
// What loading a picture file gave: the texture, or the error text for the log.
#include <optional>
#include <string>

#include "platform/engine/Texture.h"

namespace platform::gallery {

struct ImageLoadResult {
  std::optional<Texture> texture;  // empty when the file could not be loaded
  std::string error;               // "Couldn't load texture from " + path on failure
  std::string detail;              // why, for a developer: missing, too large, not a picture...
};

}  // namespace platform::gallery

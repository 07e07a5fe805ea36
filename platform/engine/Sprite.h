#pragma once
// A sprite: a rectangle of a texture with a pivot, drawn at `pixelsPerUnit` pixels per world unit.
#include <memory>

#include "platform/engine/Texture.h"
#include "platform/engine/Vector.h"

namespace platform {

struct Sprite {
  TexturePtr texture;
  Rect rect;
  Vec2 pivot{0.5f, 0.5f};
  float pixelsPerUnit = 100;

  static std::shared_ptr<const Sprite> Create(TexturePtr texture, Rect rect, Vec2 pivot, float pixelsPerUnit = 100) {
    return std::make_shared<const Sprite>(Sprite{std::move(texture), rect, pivot, pixelsPerUnit});
  }
};

using SpritePtr = std::shared_ptr<const Sprite>;

}  // namespace platform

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
  // The whole texture, pivot in the centre: a picture as it arrives from a file, the network or
  // a camera.
  static std::shared_ptr<const Sprite> Whole(TexturePtr texture) {
    const Rect all{0, 0, static_cast<float>(texture->width), static_cast<float>(texture->height)};
    return Create(std::move(texture), all, {0.5f, 0.5f});
  }
};

using SpritePtr = std::shared_ptr<const Sprite>;

}  // namespace platform

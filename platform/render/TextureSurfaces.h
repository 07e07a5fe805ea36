#pragma once
// SDL copies of the textures the scene shows (sprites, map tiles), made once per texture
// and kept while the texture lives, so a frame blits instead of converting pixels.
#include <SDL.h>

#include <memory>
#include <unordered_map>

#include "platform/engine/Texture.h"

namespace platform::render {

class TextureSurfaces {
 public:
  static constexpr std::size_t kMaxEntries = 128;

  TextureSurfaces() = default;
  ~TextureSurfaces();
  TextureSurfaces(const TextureSurfaces&) = delete;
  TextureSurfaces& operator=(const TextureSurfaces&) = delete;

  // The surface for `texture` (RGBA, blending on), or null for an empty texture. Owned here.
  SDL_Surface* Get(const TexturePtr& texture);
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    std::weak_ptr<const Texture> texture;
    SDL_Surface* surface = nullptr;
  };
  void Trim();

  std::unordered_map<const Texture*, Entry> entries_;
};

}  // namespace platform::render

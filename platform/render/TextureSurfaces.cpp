/*
 * Caches one SDL surface per texture, keyed by the texture's address. Get returns the cached
 * surface or copies the pixels into a new one, and the weak reference in each entry shows whether
 * the texture is still the one that was copied. The map owns the surfaces, so a pointer from Get
 * can go stale at a later Get or when the cache is destroyed.
 */
#include "platform/render/TextureSurfaces.h"

#include <cstring>

namespace platform::render {

TextureSurfaces::~TextureSurfaces() {
  for (auto& [key, entry] : entries_) SDL_FreeSurface(entry.surface);
}

SDL_Surface* TextureSurfaces::Get(const TexturePtr& texture) {
  if (!texture || texture->empty() ||
      texture->rgba.size() < static_cast<std::size_t>(texture->width) * static_cast<std::size_t>(texture->height) * 4)
    return nullptr;
  auto it = entries_.find(texture.get());
  if (it != entries_.end()) {
    // Another texture may since have been made at the address of a dead one.
    if (it->second.texture.lock() == texture) return it->second.surface;
    SDL_FreeSurface(it->second.surface);
    entries_.erase(it);
  }
  // Runs before the insertion, so the map never holds more than kMaxEntries.
  if (entries_.size() >= kMaxEntries) Trim();
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, texture->width, texture->height, 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) return nullptr;
  const auto* src = texture->rgba.data();
  const std::size_t rowBytes = static_cast<std::size_t>(texture->width) * 4;
  // Copied row by row because SDL may pad rows: pitch can exceed width * 4.
  for (int y = 0; y < texture->height; ++y)
    std::memcpy(static_cast<Uint8*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch, src + y * rowBytes,
                rowBytes);
  SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_BLEND);
  entries_.emplace(texture.get(), Entry{texture, s});
  return s;
}

void TextureSurfaces::Trim() {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->second.texture.expired()) {
      SDL_FreeSurface(it->second.surface);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
  if (entries_.size() < kMaxEntries) return;
  // Everything still alive: start afresh rather than track use order for a rare case.
  for (auto& [key, entry] : entries_) SDL_FreeSurface(entry.surface);
  entries_.clear();
}

}  // namespace platform::render

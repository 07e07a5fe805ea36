#include "platform/map/TileUrlTemplate.h"

#include <cstdint>

namespace platform::map {

TileUrlTemplate TileUrlTemplate::Parse(std::string_view text) {
  TileUrlTemplate t;
  t.text_ = std::string(text);
  if (!(text.starts_with("http://") || text.starts_with("https://"))) {
    t.error_ = TileUrlError::NotHttp;
    return t;
  }
  bool seen[3] = {false, false, false};
  std::string literal;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '}') {
      t.error_ = TileUrlError::UnknownPlaceholder;
      return t;
    }
    if (c != '{') {
      literal += c;
      ++i;
      continue;
    }
    const std::size_t close = text.find('}', i);
    if (close == std::string_view::npos) {
      t.error_ = TileUrlError::UnknownPlaceholder;
      return t;
    }
    const std::string_view name = text.substr(i + 1, close - i - 1);
    Part part = Part::Literal;
    if (name == "z") {
      part = Part::Z;
    } else if (name == "x") {
      part = Part::X;
    } else if (name == "y") {
      part = Part::Y;
    } else {
      t.error_ = TileUrlError::UnknownPlaceholder;
      return t;
    }
    seen[static_cast<int>(part) - 1] = true;
    if (!literal.empty()) t.pieces_.push_back({Part::Literal, std::move(literal)});
    literal.clear();
    t.pieces_.push_back({part, {}});
    i = close + 1;
  }
  if (!literal.empty()) t.pieces_.push_back({Part::Literal, std::move(literal)});
  t.error_ = (seen[0] && seen[1] && seen[2]) ? TileUrlError::None : TileUrlError::MissingPlaceholder;
  if (!t.ok()) t.pieces_.clear();
  return t;
}

std::optional<std::string> TileUrlTemplate::Expand(TileId tile) const {
  if (!ok() || tile.z < 0 || tile.z > kMaxTileZoom) return std::nullopt;
  const std::int64_t n = TilesPerEdge(tile.z);
  if (tile.y < 0 || tile.y >= n) return std::nullopt;
  const std::int64_t x = ((tile.x % n) + n) % n;
  std::string url;
  url.reserve(text_.size() + 16);
  for (const Piece& piece : pieces_) {
    switch (piece.part) {
      case Part::Literal: url += piece.literal; break;
      case Part::Z: url += std::to_string(tile.z); break;
      case Part::X: url += std::to_string(x); break;
      case Part::Y: url += std::to_string(tile.y); break;
    }
  }
  return url;
}

}  // namespace platform::map

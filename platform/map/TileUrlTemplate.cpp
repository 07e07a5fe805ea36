/*
 * Splits a tile address once into literal runs and placeholder marks, then builds a tile's URL by
 * joining those pieces in order. Parse does all the checking of the text and returns a failure at
 * the first problem, so Expand has only the tile's numbers left to check.
 */
#include "platform/map/TileUrlTemplate.h"

#include <cstdint>

#include "platform/engine/NumberText.h"

namespace platform::map {

namespace {
constexpr const char* kUnknownPlaceholder =
    "the tile URL has a placeholder other than {z}, {x} and {y}, or an unmatched brace";
}  // namespace

Result<TileUrlTemplate> TileUrlTemplate::Parse(std::string_view text) {
  TileUrlTemplate t;
  t.text_ = std::string(text);
  if (!(text.starts_with("http://") || text.starts_with("https://"))) {
    return Failure("the tile URL is not an http:// or https:// address");
  }
  bool seen[3] = {false, false, false};
  std::string literal;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    // A matched closing brace is skipped together with its placeholder, so one met here has no
    // opening brace.
    if (c == '}') return Failure(kUnknownPlaceholder);
    if (c != '{') {
      literal += c;
      ++i;
      continue;
    }
    const std::size_t close = text.find('}', i);
    if (close == std::string_view::npos) return Failure(kUnknownPlaceholder);
    const std::string_view name = text.substr(i + 1, close - i - 1);
    Part part = Part::Literal;
    if (name == "z") {
      part = Part::Z;
    } else if (name == "x") {
      part = Part::X;
    } else if (name == "y") {
      part = Part::Y;
    } else {
      return Failure(kUnknownPlaceholder);
    }
    // Relies on the order of Part: Z, X and Y are 1 to 3 and map to slots 0 to 2. Literal would
    // give -1, but unknown names have already returned. A repeated placeholder is accepted.
    seen[static_cast<int>(part) - 1] = true;
    if (!literal.empty()) t.pieces_.push_back({Part::Literal, std::move(literal)});
    // A moved-from string has unspecified content, so it is emptied before the next literal run is
    // collected.
    literal.clear();
    t.pieces_.push_back({part, {}});
    i = close + 1;
  }
  if (!literal.empty()) t.pieces_.push_back({Part::Literal, std::move(literal)});
  if (!(seen[0] && seen[1] && seen[2])) return Failure("the tile URL lacks one of {z}, {x} and {y}");
  return t;
}

std::optional<std::string> TileUrlTemplate::Expand(TileId tile) const {
  if (tile.z < 0 || tile.z > kMaxTileZoom) return std::nullopt;
  const std::int64_t n = TilesPerEdge(tile.z);
  // Rows do not wrap as columns do: at zoom 2, row 4 gives nothing, while column 4 becomes 0 and
  // column -1 becomes 3.
  if (tile.y < 0 || tile.y >= n) return std::nullopt;
  const std::int64_t x = ((tile.x % n) + n) % n;
  std::string url;
  url.reserve(text_.size() + 16);
  for (const Piece& piece : pieces_) {
    switch (piece.part) {
      case Part::Literal:
        url += piece.literal;
        break;
      case Part::Z:
        url += IntText(tile.z);
        break;
      case Part::X:
        url += IntText(x);
        break;
      case Part::Y:
        url += IntText(tile.y);
        break;
    }
  }
  return url;
}

}  // namespace platform::map

#pragma once
// An XYZ raster tile server address such as "https://tile.example/{z}/{x}/{y}.png", checked
// once and expanded per tile.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Result.h"
#include "platform/map/WebMercator.h"

namespace platform::map {

class TileUrlTemplate {
 public:
  // Checks the text: only http:// and https:// servers are fetched, {z}, {x} and {y} must
  // each appear, and any other "{...}" or an unmatched brace is refused. A template exists
  // only once it passed.
  static Result<TileUrlTemplate> Parse(std::string_view text);

  const std::string& Text() const { return text_; }

  // The URL of a tile, x wrapped into the world; nothing for a zoom outside
  // [0, kMaxTileZoom] or a row outside the world.
  std::optional<std::string> Expand(TileId tile) const;

 private:
  enum class Part { Literal, Z, X, Y };
  struct Piece {
    Part part = Part::Literal;
    std::string literal;
  };

  TileUrlTemplate() = default;

  std::string text_;
  std::vector<Piece> pieces_;
};

}  // namespace platform::map

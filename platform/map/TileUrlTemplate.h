#pragma once
// An XYZ raster tile server address such as "https://tile.example/{z}/{x}/{y}.png", checked
// once and expanded per tile.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/map/WebMercator.h"

namespace platform::map {

enum class TileUrlError {
  None,
  NotHttp,             // only http:// and https:// servers are fetched
  MissingPlaceholder,  // {z}, {x} and {y} must each appear
  UnknownPlaceholder,  // any other "{...}", or an unmatched brace
};

class TileUrlTemplate {
 public:
  // Checks the text; a template that fails the check expands to nothing.
  static TileUrlTemplate Parse(std::string_view text);

  TileUrlError Error() const { return error_; }
  bool ok() const { return error_ == TileUrlError::None; }
  const std::string& Text() const { return text_; }

  // The URL of a tile, x wrapped into the world; nothing for an invalid template, a zoom
  // outside [0, kMaxTileZoom] or a row outside the world.
  std::optional<std::string> Expand(TileId tile) const;

 private:
  enum class Part { Literal, Z, X, Y };
  struct Piece {
    Part part = Part::Literal;
    std::string literal;
  };

  std::string text_;
  TileUrlError error_ = TileUrlError::MissingPlaceholder;
  std::vector<Piece> pieces_;
};

}  // namespace platform::map

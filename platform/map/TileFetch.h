#pragma once
// How the tile cache fetches a tile picture: a function that starts a fetch for a URL and
// returns a poll, called once per frame until it yields the outcome. Dropping the poll
// cancels the fetch. The web layer provides the real one (WebTileFetcher); tests and
// offline runs can supply their own.
#include <functional>
#include <optional>
#include <string>

#include "platform/engine/Texture.h"

namespace platform::map {

struct TileFetchOutcome {
  TexturePtr texture;  // null when the fetch failed
  std::string error;   // why it failed; empty on success
};

using TileFetchPoll = std::function<std::optional<TileFetchOutcome>()>;
using TileFetcher = std::function<TileFetchPoll(const std::string& url)>;

}  // namespace platform::map

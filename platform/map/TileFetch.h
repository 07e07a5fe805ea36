#pragma once
// How the tile cache fetches a tile picture: a function that starts a fetch for a URL and
// returns a poll, called once per frame until it yields the outcome. Dropping the poll
// cancels the fetch. The web layer provides the real one (WebTileFetcher); tests and
// offline runs can supply their own.
#include <functional>
#include <optional>
#include <string>

#include "platform/engine/Result.h"
#include "platform/engine/Texture.h"

namespace platform::map {

// Nothing while the fetch runs; then the picture, or why there is none.
using TileFetchPoll = std::function<std::optional<Result<TexturePtr>>()>;
using TileFetcher = std::function<TileFetchPoll(const std::string& url)>;

}  // namespace platform::map

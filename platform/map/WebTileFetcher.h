#pragma once
// The tile fetch through the web layer: a texture GET per tile, decoded off the main thread.
// With a disk folder, a tile fetched once is kept there and later read back (off the main
// thread too) instead of fetched again, across runs.
#include <string>

#include "platform/map/TileFetch.h"

namespace platform::map {

TileFetcher WebTileFetcher(std::string diskFolder = {});

// Where tiles are kept between runs: $XDG_CACHE_HOME/waymark/tiles/<source> when
// XDG_CACHE_HOME is an absolute path, else ~/.cache/waymark/tiles/<source>; empty without a
// home. `source` names the tile server (only letters, digits, '-' and '_' are kept).
std::string TileDiskFolder(const std::string& source);

// The file a tile URL is kept in under `folder`. Only the URL's path and query count, so a
// server that comes back on another port (the embedded one) finds its tiles again.
std::string TileDiskPath(const std::string& folder, const std::string& url);

}  // namespace platform::map

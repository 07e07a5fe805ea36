#pragma once
// The tile fetch through the web layer: a texture GET per tile, decoded off the main thread.
#include "platform/map/TileFetch.h"

namespace platform::map {

TileFetcher WebTileFetcher();

}  // namespace platform::map

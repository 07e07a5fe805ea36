#pragma once
// The camera view's holder of its map view, which places the collectibles; nothing more.
#include "app/account/Singleton.h"
#include "platform/engine/Weak.h"
#include "platform/map/MapComponent.h"

namespace app {

class LocationARManager : public Singleton<LocationARManager> {
 public:
  platform::Weak<platform::map::MapComponent> _map;
};

}  // namespace app

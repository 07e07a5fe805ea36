#include "app/map/PositionWithLocationProvider.h"

#include <algorithm>

#include "app/account/UIManager.h"
#include "app/search/CatagoriesManager.h"
#include "platform/engine/Engine.h"
#include "platform/map/LatLonText.h"
#include "platform/map/LocationProviderFactory.h"

namespace app {

using platform::map::LocationProviderFactory;

platform::map::LocationProvider* PositionWithLocationProvider::LocationProvider() {
  if (!_locationProvider) {
    _locationProvider = _useSceneObjectLocationProvider ? LocationProviderFactory::TransformLocationProvider()
                                                        : LocationProviderFactory::DefaultDeviceLocationProvider();
  }
  return _locationProvider.Get();
}

void PositionWithLocationProvider::LocationProvider(platform::map::LocationProvider* provider) {
  updates_.Disconnect();
  _locationProvider = provider;
  Subscribe();
}

void PositionWithLocationProvider::Subscribe() {
  platform::map::LocationProvider* provider = LocationProvider();
  subscribed_ = provider != nullptr;
  if (!provider) return;
  platform::Weak<PositionWithLocationProvider> self(this);
  updates_ = provider->OnLocationUpdated.Connect([self](const platform::map::Location& location) {
    if (PositionWithLocationProvider* marker = self.Get()) marker->LocationProvider_OnLocationUpdated(location);
  });
}

void PositionWithLocationProvider::Start() {
  Subscribe();
  if (platform::map::MapComponent* map = _map.Get()) {
    // A map that started before this marker has announced already; waiting for the notice
    // would leave the marker standing for good.
    if (map->IsInitialized()) _isInitialized = true;
    platform::Weak<PositionWithLocationProvider> self(this);
    initialized_ = map->OnInitialized.Connect([self] {
      if (PositionWithLocationProvider* marker = self.Get()) marker->_isInitialized = true;
    });
  }
}

void PositionWithLocationProvider::OnDestroy() {
  updates_.Disconnect();
  subscribed_ = true;  // nothing to pick up any more
  initialized_.Disconnect();
}

void PositionWithLocationProvider::LocationProvider_OnLocationUpdated(const platform::map::Location& location) {
  _currentlocation = location;
  PlayerLocation = platform::map::FormatLatLon(location.LatitudeLongitude, 5);
  UIManager::Instance()._latlong = location.LatitudeLongitude;
  if (_isInitialized && location.IsLocationUpdated) {
    if (platform::map::MapComponent* map = _map.Get()) {
      _targetPosition = map->GeoToWorldPosition(location.LatitudeLongitude, true);
      // A first fix, or one after the map was redrawn, counts from the map as it is now.
      if (!target_) placedOn_ = map->view();
      target_ = location.LatitudeLongitude;
    }
  }
}

void PositionWithLocationProvider::Update() {
  // A provider that joins the scene after this marker started is picked up once it exists.
  if (!subscribed_) Subscribe();
  // The map redrawn elsewhere or at another zoom moves every scene position of its ground:
  // the target follows its latitude/longitude, and the marker keeps its place on the ground
  // and the rest of its glide rather than flying across the map.
  if (platform::map::MapComponent* map = _map.Get(); map && target_ && map->view().Revision() != placedOn_.Revision()) {
    const platform::Vec3 origin = map->transform().position();
    const platform::Vec3 p = transform().localPosition - origin;
    const platform::map::LatLon here = placedOn_.WorldToGeoPosition({p.x, p.y, p.z});
    placedOn_ = map->view();
    _targetPosition = map->GeoToWorldPosition(*target_, true);
    if (platform::map::IsFinite(here)) transform().localPosition = map->GeoToWorldPosition(here, true);
  }
  const float t =
      std::clamp(static_cast<float>(gameObject().engine().clock().DeltaTime()) * _positionFollowFactor, 0.0f, 1.0f);
  platform::Vec3& p = transform().localPosition;
  p = p + (_targetPosition - p) * t;
}

void PositionWithLocationProvider::OnMapClick() {
  // The search owns the map's moves; going through it keeps one way of redrawing the map.
  CatagoriesManager::Instance().OnCategoryClick(_currentlocation.LatitudeLongitude, kCentreOnMeZoom);
}

}  // namespace app

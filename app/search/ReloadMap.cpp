/*
 * Connects to the search field's geocoder event on wake and hands each answer with places to
 * CatagoriesManager: first how many there are, then one call per feature, in the answer's order.
 */
#include "app/search/ReloadMap.h"

#include "app/search/CatagoriesManager.h"
#include "platform/engine/Debug.h"

namespace app {

void ReloadMap::Awake() {
  // Beside the search field unless the scene names another one.
  if (!_forwardGeocoder) _forwardGeocoder = gameObject().GetComponent<ForwardGeocodeUserInput>();
  if (ForwardGeocodeUserInput* input = _forwardGeocoder.Get()) {
    // The handler holds only a weak reference, so an answer raised after this component is gone
    // does nothing.
    platform::Weak<ReloadMap> self(this);
    answers_ = input->OnGeocoderResponse.Connect([self](const platform::map::GeocodeAnswer& response) {
      if (ReloadMap* r = self.Get()) r->ForwardGeocoder_OnGeocoderResponse(response);
    });
  }
}

void ReloadMap::ForwardGeocoder_OnGeocoderResponse(const platform::map::GeocodeAnswer& response) {
  platform::Debug::Log("Getting response");
  // A failed or empty answer returns here, before the card count is touched.
  if (!response || response->empty()) return;
  CatagoriesManager& places = CatagoriesManager::Instance();
  places.SetPrefebSize(static_cast<int>(response->size()));
  for (const platform::map::GeocodeFeature& feature : *response)
    places.SetGmapResponseButton(feature.placeName, feature.address, feature.center, feature.id);
}

}  // namespace app

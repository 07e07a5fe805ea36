#pragma once
// The map screen's search field: every change of its text empties the result list, and the
// first change after the field was emptied or a list was built sends the text to the
// backend's place search. The backend's places become cards first; the map's forward
// geocoder is then asked for the field's current text near the user, and its answer is
// raised for ReloadMap to turn into the cards that follow.
#include <string>

#include "app/account/Singleton.h"
#include "app/backend/ResponseRecords.h"
#include "app/map/PositionWithLocationProvider.h"
#include "platform/engine/Event.h"
#include "platform/engine/Weak.h"
#include "platform/map/Geocoder.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"

namespace app {

class ForwardGeocodeUserInput : public platform::Component {
 public:
  static constexpr const char* kCountry = "eg";
  static constexpr const char* kNoGeocodeResponse = "no geocode response";

  std::string UserID;  // the logged-in user's id, read as each search is sent
  bool callonce = false;
  platform::Weak<platform::ui::InputField> _inputField;  // on the same object, taken on wake
  platform::Weak<PositionWithLocationProvider> _posWithLocationProvider;
  std::string _proximity;
  platform::map::GeocodeQuery _resource;
  platform::Event<const platform::map::GeocodeAnswer&> OnGeocoderResponse;
  // The field's clear control: shown while there is text to clear.
  platform::Weak<platform::GameObject> _clearButton;
  // Says so under the field when neither the backend nor the map has a place of that name;
  // hidden again as soon as the text changes.
  platform::Weak<platform::GameObject> _noResults;
  platform::Weak<platform::ui::Text> _noResultsText;

  void HandleUserInput(const std::string& searchString);
  void OnSearch();  // bound to the search button
  // Bound to the clear control: empties the field (which empties the list) and closes the list.
  void ClearSearch();
  // Escape in the field or the list: closes the list, the text kept for another search.
  void CloseResults();
  void OnSearchResponse(const std::string& message);
  void SetBackendList(const CategoryResponse& response);
  void SetGoogledata();
  void HandleGeocoderResponse(const platform::map::GeocodeAnswer& res);
  // The geocoder's answer to the question asked as search `asked`: handled when no search has
  // begun since, else set aside as an old question's.
  void HandleGeocoderAnswer(const platform::map::GeocodeAnswer& res, int asked);

 protected:
  void Awake() override;

 private:
  platform::Event<const std::string&>::Connection textChanges_;
  platform::Event<>::Connection cancels_;
  // Counts the searches begun: each change of the text and each press of the search button
  // begins one, and makes the geocoder's answers to earlier ones old.
  int searches_ = 0;
};

}  // namespace app

#include "app/search/ForwardGeocodeUserInput.h"

#include "app/account/UIManager.h"
#include "app/backend/APIManager.h"
#include "app/backend/DecodeAnswer.h"
#include "app/search/CatagoriesManager.h"
#include "platform/engine/Debug.h"
#include "platform/engine/NumberText.h"
#include "platform/map/GeocoderService.h"
#include "platform/map/LatLonText.h"

namespace app {

using platform::Debug;

namespace {
platform::Routine RunGeocoder(platform::map::GeocodeQuery query, platform::Weak<ForwardGeocodeUserInput> receiver,
                              int asked) {
  platform::map::ForwardGeocoder* geocoder = platform::map::GeocoderService::Current();
  platform::map::GeocodeAnswer answer = platform::Failure{"no geocoder installed"};
  if (geocoder) {
    platform::map::GeocodeSearch search = geocoder->Search(std::move(query));
    co_await platform::WaitUntil([&search] { return search.IsDone(); });
    answer = search.Take();
  }
  if (ForwardGeocodeUserInput* r = receiver.Get()) r->HandleGeocoderAnswer(answer, asked);
}
}  // namespace

void ForwardGeocodeUserInput::Awake() {
  _inputField = gameObject().GetComponent<platform::ui::InputField>();
  _resource.text.clear();
  _resource.country = kCountry;
  if (platform::ui::InputField* field = _inputField.Get()) {
    platform::Weak<ForwardGeocodeUserInput> self(this);
    textChanges_ = field->onValueChanged.Connect([self](const std::string& text) {
      if (ForwardGeocodeUserInput* r = self.Get()) r->HandleUserInput(text);
    });
    cancels_ = field->onCancel.Connect([self] {
      if (ForwardGeocodeUserInput* r = self.Get()) r->CloseResults();
    });
  }
}

void ForwardGeocodeUserInput::HandleUserInput(const std::string& searchString) {
  ++searches_;
  if (searchString.empty()) callonce = false;
  if (platform::GameObject* none = _noResults.Get()) none->SetActive(false);
  if (platform::GameObject* clear = _clearButton.Get()) clear->SetActive(!searchString.empty());
  CatagoriesManager::Instance().OnSearch();
  Debug::Log(std::string("callonce") + (callonce ? "True" : "False"));
  if (searchString.empty() || callonce) return;
  callonce = true;
  UserID = UIManager::Instance().UserHistoryData._data.id;
  APIManager::Instance().OnSearch(UserID, searchString, BindText(this, &ForwardGeocodeUserInput::OnSearchResponse));
}

void ForwardGeocodeUserInput::OnSearch() {
  platform::ui::InputField* field = _inputField.Get();
  if (!field || field->text().empty()) return;
  CatagoriesManager::Instance().OnSearch();
  Debug::Log("seraching...");
  HandleUserInput(field->text());
}

void ForwardGeocodeUserInput::ClearSearch() {
  if (platform::ui::InputField* field = _inputField.Get()) field->SetText("");
  if (platform::GameObject* none = _noResults.Get()) none->SetActive(false);
  CatagoriesManager::Instance().CloseList();
  if (platform::GameObject* clear = _clearButton.Get()) clear->SetActive(false);
}

void ForwardGeocodeUserInput::CloseResults() {
  CatagoriesManager::Instance().CloseList();
  if (platform::GameObject* none = _noResults.Get()) none->SetActive(false);
}

void ForwardGeocodeUserInput::OnSearchResponse(const std::string& message) {
  auto response = DecodeAnswer<CategoryResponse>(message, "The place search's answer");
  if (!response) return;
  Debug::Log("response........" + message);
  if (response->status_code == "0") {
    UIManager::Instance().ShowInternetPop(response->message);
    SetGoogledata();
    return;
  }
  SetBackendList(*response);
}

void ForwardGeocodeUserInput::SetBackendList(const CategoryResponse& response) {
  const std::string count = "count......" + std::to_string(response.data.size());
  Debug::Log(count);
  Debug::Log(count);
  CatagoriesManager& places = CatagoriesManager::Instance();
  for (const SearchData& entry : response.data) {
    Debug::Log("creat category prefeb " + entry.name + entry.address + "   " + entry.lattitude + entry.longitude +
               "     " + entry.dark_image + entry.light_image);
    places.SetBackendResponseButton(entry.name, entry.address, entry.lattitude, entry.longitude, entry.dark_image,
                                    entry.light_image, entry.id);
  }
  SetGoogledata();
  callonce = false;
}

void ForwardGeocodeUserInput::SetGoogledata() {
  platform::ui::InputField* field = _inputField.Get();
  if (!field || field->text().empty()) return;
  _resource.text = field->text();
  _resource.proximity.reset();
  if (PositionWithLocationProvider* position = _posWithLocationProvider.Get()) _proximity = position->PlayerLocation;
  // Before the first fix there is no position to rank by.
  if (!_proximity.empty()) {
    const auto parts = platform::SplitText(_proximity, ',');
    if (parts.size() == 2) Debug::Log("latitude " + parts[1] + "longtude " + parts[0]);
    if (auto near = platform::map::ParseLatLon(_proximity)) _resource.proximity = *near;
  }
  StartCoroutine(RunGeocoder(_resource, platform::Weak<ForwardGeocodeUserInput>(this), searches_));
}

void ForwardGeocodeUserInput::HandleGeocoderAnswer(const platform::map::GeocodeAnswer& res, int asked) {
  // An answer to a search the user has left (the text cleared with the ×, typed on, or the
  // same text searched again) is an old question's: its places and its "no place called"
  // notice would cover the map, or the places the newer search lists.
  if (asked != searches_) {
    Debug::Log("A place search was answered after the search changed; left unshown");
    return;
  }
  HandleGeocoderResponse(res);
}

void ForwardGeocodeUserInput::HandleGeocoderResponse(const platform::map::GeocodeAnswer& res) {
  if (!res) {
    Debug::LogError("The place search for \"" + _resource.text + "\" has no map places: " + res.error());
    // Only when there is no geocoder at all does the field say so. A geocoder that failed has
    // said why in the log; writing the field would be a text change, which would empty the
    // list of the backend's places and send the message itself as the next search.
    if (!platform::map::GeocoderService::Current()) {
      if (platform::ui::InputField* field = _inputField.Get()) field->SetText(kNoGeocodeResponse);
    }
  }
  OnGeocoderResponse.Invoke(res);
  // Both answers are in: an empty list says why it is empty, the map left uncovered.
  platform::GameObject* none = _noResults.Get();
  if (none && CatagoriesManager::Instance().CardCount() == 0 && !_resource.text.empty()) {
    if (platform::ui::Text* text = _noResultsText.Get())
      text->text = "No place called \"" + _resource.text + "\" found. Check the spelling, or try the name of a town.";
    none->SetActive(true);
  }
}

}  // namespace app

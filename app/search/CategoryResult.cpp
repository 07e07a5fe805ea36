/*
 * Loads card pictures in the background and carries a tapped search result over to the booking.
 * The picture and connectivity methods start routines on the card and return at once.
 * OnCategoryClick copies the place into the shared TimeManager, updates the map through
 * CatagoriesManager and ends by sending the navigation event.
 */
#include "app/search/CategoryResult.h"

#include <utility>

#include "app/SceneNames.h"
#include "app/backend/ConnectivityProbe.h"
#include "app/backend/PictureLoader.h"
#include "app/booking/TimeManager.h"
#include "app/checkin/CheckInCall.h"
#include "app/search/CatagoriesManager.h"
#include "platform/engine/Debug.h"
#include "platform/map/LatLonText.h"
#include "platform/nav/Navigation.h"

namespace app {

namespace {
constexpr double kSelectedPlaceZoom = 14;

platform::Routine Probe(FlagCallback action) {
  ConnectivityProbe probe;
  // The probe lives in the routine's own frame, so the reference stays valid across the wait.
  co_await platform::WaitUntil([&probe] { return probe.IsDone(); });
  if (action) action(probe.Reachable());
}
}  // namespace

void RemotePictureCard::LoadInto(const std::string& url, platform::Weak<platform::ui::Image> target) {
  PictureLoad load;
  load.url = url;
  // The image is held weakly because it may be gone when the picture arrives; the sprite is then
  // dropped.
  load.onSprite = [target](platform::SpritePtr sprite) {
    if (auto* image = target.Get()) image->sprite = std::move(sprite);
  };
  StartCoroutine(LoadPicture(std::move(load)));
}

void RemotePictureCard::SetBackImages(const std::string& BackImageUrl) { LoadInto(BackImageUrl, BackImage); }

void RemotePictureCard::SetIcon(const std::string& IconImageUrl) { LoadInto(IconImageUrl, IconImage); }

void RemotePictureCard::CheckInternetConnection(FlagCallback action) { StartCoroutine(Probe(std::move(action))); }

void CategoryResult::OnCategoryClick() {
  CatagoriesManager& places = CatagoriesManager::Instance();
  // Earlier markers go first, so the one placed below is not cleared with them.
  if (SpawnOnMap* spawner = places._spawnOnMap.Get()) spawner->OnNextSearch();

  TimeManager& booking = TimeManager::Instance();
  // The name is read from the label, so a card without one books and marks the place under an
  // empty name.
  const std::string name = HEader ? HEader->text : std::string();
  booking.GooglePlaceName = name;
  booking.Latitude = CheckInNumberText(latLong.latitude);
  booking.Longitude = CheckInNumberText(latLong.longitude);
  booking._placeType = _placeType;
  booking.PlaceID = PlaceID;

  places.OnCategoryClick(latLong, kSelectedPlaceZoom);
  platform::Debug::Log("...................." + platform::map::FormatLatLon(latLong));
  places.SpawnMarkData(latLong, name);
  // The choice is made: back from the booking, the map shows the place, not the list over it.
  places.CloseList();
  // The booking's place fields are all set before this call and the event, so what follows finds
  // the tapped place and not the previous one.
  booking.CurrentTime();
  platform::nav::Navigation::Send(names::event::kCategoryClick);
}

}  // namespace app

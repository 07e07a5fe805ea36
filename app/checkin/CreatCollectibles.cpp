#include "app/checkin/CreatCollectibles.h"

#include "app/account/UIManager.h"
#include "app/backend/APIManager.h"
#include "app/backend/DecodeAnswer.h"
#include "app/checkin/ARPrefeb.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Collider.h"
#include "platform/engine/Debug.h"
#include "platform/engine/EventSystem.h"
#include "platform/engine/Input.h"
#include "platform/engine/NumberText.h"
#include "platform/map/LatLonText.h"

namespace app {

using platform::Debug;

namespace {
constexpr const char* kRadius = "100";
constexpr const char* kType = "AR";

void Show(const platform::Weak<platform::ui::Text>& label, const std::string& text) {
  if (auto* t = label.Get()) t->text = text;
}

// A touch that began this frame, or the first mouse button that went down.
bool PrimaryPointerWentDown() {
  if (platform::Input::GetMouseButtonDown(0)) return true;
  return platform::Input::touchCount() > 0 && platform::Input::GetTouch(0).phase == platform::TouchPhase::Began;
}
}  // namespace

void CreatCollectibles::OnEnable() {
  UserID = UIManager::Instance().UserHistoryData._data.id;
  Show(_status, "Looking for collectibles near you\u2026");
  StartCoroutine(CheckAroundCollectables(), kRoutine);
}

void CreatCollectibles::OnDisable() { StopCoroutine(kRoutine); }

void CreatCollectibles::Update() { GetTouch(); }

platform::Routine CreatCollectibles::CheckAroundCollectables() {
  co_await platform::WaitForSeconds(kFirstRequestDelay);
  Debug::Log("check........");
  while (true) {
    const PositionWithLocationProvider* marker = _posWithLocationProvider.Get();
    const std::string location = marker ? marker->PlayerLocation : std::string();
    if (location.empty()) {
      // Without a position there is nothing to ask about: the markers stay and the next
      // cycle comes at its usual time.
      Debug::Log("check........ no position yet");
      co_await platform::WaitForSeconds(kRequestInterval);
      continue;
    }
    _location = location;
    Show(_text, _location);
    if (SpawnOnMap* spawner = _spawnOnMap.Get()) spawner->OnNextSearch();
    const auto parts = platform::SplitText(_location, ',');
    const std::string& first = parts[0];
    const std::string second = parts.size() > 1 ? parts[1] : std::string();
    const std::string label = "latitude " + second + "longtude " + first;
    Show(_text, label);
    Debug::Log("Latlong :::::" + label);
    // The check-around endpoint takes the longitude in its latitude field and the other way
    // round, as the map screen sends them too.
    APIManager::Instance().OnCheckAround(UserID, second, first, kRadius, kType,
                                         BindText(this, &CreatCollectibles::CheckAroundResponse));
    co_await platform::WaitForSeconds(kRequestInterval);
  }
}

void CreatCollectibles::CheckAroundResponse(const std::string& message) {
  auto decoded = DecodeAnswer<CategoryResponse>(message, "collectibles around");
  Debug::Log("response........" + message);
  if (!decoded) return;
  if (decoded->status_code == "0") {
    Show(_status, "");
    UIManager::Instance().ShowInternetPop(decoded->message);
    return;
  }
  CreatCollectiblesInstance(*decoded);
}

void CreatCollectibles::CreatCollectiblesInstance(const CategoryResponse& response) {
  Debug::Log("response count" + std::to_string(response.data.size()));
  SpawnOnMap* spawner = _spawnOnMap.Get();
  int shown = 0;
  for (const SearchData& entry : response.data) {
    Debug::Log("Lat...." + entry.lattitude);
    Debug::Log("Log...." + entry.longitude);
    const auto position = platform::map::ParseLatLon(entry.lattitude + "," + entry.longitude);
    if (!position) {
      // A collectible with no readable position has no place to stand.
      Debug::Log("collectible " + entry.id + " skipped: " + position.error());
      continue;
    }
    Debug::Log("Latlong........" + platform::map::FormatLatLon(*position));
    if (spawner) {
      const std::size_t before = spawner->_spawnedObjects.size();
      spawner->SpwanMark(*position, entry.reward_point, entry.ar, entry.id, true);
      // The object carries the collectible's name, which a tap on it shows.
      if (!entry.name.empty() && spawner->_spawnedObjects.size() > before)
        if (platform::GameObject* made = spawner->_spawnedObjects.back().Get()) made->SetName(entry.name);
    }
    ++shown;
  }
  Show(_status, shown > 0 ? std::string() : std::string("No collectibles within 100 m. Walk on a little."));
}

void CreatCollectibles::GetTouch() {
  if (platform::EventSystem::IsPointerOverGameObject()) return;
  if (!PrimaryPointerWentDown()) return;
  const platform::Camera* camera = platform::Camera::main();
  if (!camera) return;
  const platform::Ray ray = camera->ScreenPointToRay(platform::Input::mousePosition());
  platform::RaycastHit hit;
  if (!platform::Physics::Raycast(ray, hit, kTapReach)) return;
  // Copied before the check-in runs: the hit is only good for this call.
  const std::string name = hit.collider->name();
  if (hit.collider->CompareTag(names::tag::kPlaceMarker))
    if (auto* collectible = hit.collider->GetComponent<ARPrefeb>()) collectible->OnCheckIn();
  Debug::Log(name + "name");
  Show(_ObjectName, name);
}

}  // namespace app

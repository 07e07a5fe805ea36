/*
 * Location updates overwrite one text, _location, and polling coroutines split it and pass the
 * parts to APIManager. The answers come back through bound member functions, which write the size
 * of the decoded list into a dropdown option or add it to totalCollectable. Enabling the screen
 * starts the polling, at once or after a user exists, and disabling it stops the polling by
 * coroutine name. The remaining methods send navigation events, open popups or switch the second
 * camera and map, with FromsideMenu remembering who opened them.
 */
#include "app/map/Mapmanager.h"

#include "app/SceneNames.h"
#include "app/account/UIManager.h"
#include "app/backend/APIManager.h"
#include "app/backend/DecodeAnswer.h"
#include "app/map/SpawnOnMap.h"
#include "platform/device/Device.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"
#include "platform/map/LatLonText.h"
#include "platform/map/LocationProviderFactory.h"
#include "platform/nav/Navigation.h"

namespace app {

using platform::Debug;
using platform::nav::Navigation;
using platform::nav::Popup;

namespace {
constexpr const char* kPermissionCamera = "android.permission.CAMERA";

platform::GameObject* MainCamera() {
  return platform::Engine::Current().FindGameObjectWithTag(names::tag::kMainCamera);
}
}  // namespace

void Mapmanager::Start() {
  if (auto* dropdown = _dropdown.Get())
    dropdown->onValueChanged.AddListener(platform::Weak<Mapmanager>(this), &Mapmanager::SetDropDownValue);
  BirthPopup = Popup::Find(names::popup::kBirthdate);
  Dialogpopup = Popup::Find(names::popup::kDialogue);
  // Taken once, as the place OnCameraReset returns to.
  if (platform::GameObject* camera = MainCamera()) cameraStartPos = camera->transform().position();
  _locationProvider = platform::map::LocationProviderFactory::DefaultDeviceLocationProvider();
  if (auto* provider = _locationProvider.Get()) {
    platform::Weak<Mapmanager> self(this);
    // The handler holds a weak handle, so an update that finds this object gone does nothing.
    locationSubscription_ = provider->OnLocationUpdated.Connect([self](const platform::map::Location& l) {
      if (Mapmanager* m = self.Get()) m->LocationProvider_OnLocationUpdated(l);
    });
    // The screen may start long after the first fix: begin from the position known now.
    if (provider->HasLocation()) LocationProvider_OnLocationUpdated(provider->CurrentLocation());
  }
  if (auto* drawer = _bottomdrawer.Get()) drawer->Open(true);
}

void Mapmanager::LocationProvider_OnLocationUpdated(const platform::map::Location& location) {
  _location = platform::map::FormatLatLon(location.LatitudeLongitude, 5);
}

void Mapmanager::OnEnable() {
  // Before anyone has logged in there is no user id to ask with: wait for one.
  if (UIManager::Instance().HasUser()) {
    StartCheckAround();
  } else {
    StartCoroutine(WaitForUser(), "WaitForUser");
  }
}

platform::Routine Mapmanager::WaitForUser() {
  co_await platform::WaitUntil([] { return UIManager::Instance().HasUser(); });
  StartCheckAround();
}

// The id is copied into UserID here, before the loops start, because they read the member and not
// UIManager.
void Mapmanager::StartCheckAround() {
  UserID = UIManager::Instance().UserHistoryData._data.id;
  StartCoroutine(CheckAroundCollectablesQR(), "CheckAroundCollectablesQR");
  StartCoroutine(CheckAroundCollectablesAR(), "CheckAroundCollectablesAR");
}

// The names must match those given to StartCoroutine. WaitForUser is stopped as well, otherwise a
// login on a disabled screen would still start both loops.
void Mapmanager::OnDisable() {
  StopCoroutine("WaitForUser");
  StopCoroutine("CheckAroundCollectablesQR");
  StopCoroutine("CheckAroundCollectablesAR");
}

// Without a position it returns false and leaves both outputs untouched. "52.52000,13.40500" is
// cut at the first comma into "52.52000" and "13.40500"; a text with no comma goes whole into
// latitude and leaves longitude empty.
bool Mapmanager::TakePosition(std::string& latitude, std::string& longitude) {
  if (!_location) return false;
  const auto comma = _location->find(',');
  latitude = _location->substr(0, comma);
  longitude = comma == std::string::npos ? std::string() : _location->substr(comma + 1);
  // The label names them the other way round, as the check-around call sends them.
  if (auto* label = _text.Get()) label->text = "latitude " + longitude + "longtude " + latitude;
  return true;
}

// Not a coroutine itself: it hands on the routine made by CheckAround, so the loop runs under the
// name chosen in StartCheckAround.
platform::Routine Mapmanager::CheckAroundCollectablesQR() {
  return CheckAround("QR", &Mapmanager::CheckAroundResponseQR);
}
platform::Routine Mapmanager::CheckAroundCollectablesAR() {
  return CheckAround("AR", &Mapmanager::CheckAroundResponseAR);
}

// One loop serves both types; answer selects the handler for the reply. The routine keeps the bare
// type pointer across its waits, so callers must pass text that outlives it, such as a string
// literal. Requests are due about 2, 62 and 122 seconds after the start.
platform::Routine Mapmanager::CheckAround(const char* type, void (Mapmanager::*answer)(const std::string&)) {
  co_await platform::WaitForSeconds(2);
  for (;;) {
    std::string latitude, longitude;
    // No position yet: skip this call and keep the rhythm.
    if (TakePosition(latitude, longitude))
      APIManager::Instance().OnCheckAround(UserID, longitude, latitude, "100", type, BindText(this, answer));
    co_await platform::WaitForSeconds(60);
  }
}

// An answer that cannot be decoded, or one with status "0", leaves the previous count standing.
// The option must already exist: index 1 needs a dropdown with at least two entries.
void Mapmanager::SetCount(int option, const std::string& message) {
  auto decoded = DecodeAnswer<CategoryResponse>(message, "check around response");
  if (!decoded || decoded->status_code == "0") return;
  platform::ui::Dropdown* dropdown = _dropdown.Get();
  if (!dropdown || static_cast<int>(dropdown->options.size()) <= option) return;
  // Only the stored option text: the caption shows it when the list is opened.
  dropdown->options[static_cast<std::size_t>(option)].text = std::to_string(decoded->data.size());
}

// The indices have to agree with SetDropDownValue, where 0 sends kScanQR and 1 sends kLocationAR.
void Mapmanager::CheckAroundResponseQR(const std::string& message) { SetCount(0, message); }
void Mapmanager::CheckAroundResponseAR(const std::string& message) { SetCount(1, message); }

// Each round sums two answers: 3 places for "QR" and 2 for "AR" give a message with 5. Nothing
// waits for the replies themselves; the 180-second pause gives them time to arrive, and one that
// comes after the next reset counts towards that round. Without a position the round keeps its
// length but sends no request.
platform::Routine Mapmanager::CheckAroundCollectibleQRPop() {
  co_await platform::WaitForSeconds(2);
  for (;;) {
    totalCollectable = 0;
    std::string latitude, longitude;
    const bool known = TakePosition(latitude, longitude);
    if (known)
      APIManager::Instance().OnCheckAround(UserID, longitude, latitude, "10", "QR",
                                           BindText(this, &Mapmanager::CheckAroundPopUpResponse));
    co_await platform::WaitForSeconds(5);
    // Uses the position taken at the start of the round, so both requests ask about the same spot.
    if (known)
      APIManager::Instance().OnCheckAround(UserID, longitude, latitude, "10", "AR",
                                           BindText(this, &Mapmanager::CheckAroundPopUpResponse));
    co_await platform::WaitForSeconds(180);
    if (totalCollectable != 0)
      UIManager::Instance().ShowInternetPop("You have " + std::to_string(totalCollectable) +
                                            " nearby collectable available");
  }
}

void Mapmanager::CheckAroundPopUpResponse(const std::string& message) {
  auto decoded = DecodeAnswer<CategoryResponse>(message, "check around response");
  // Adds instead of assigning, because both requests of a round report here.
  if (decoded && decoded->status_code != "0") totalCollectable += static_cast<int>(decoded->data.size());
}

platform::Routine Mapmanager::RequestPermissionsRoutine() {
  co_await platform::EndOfFrame();
  auto& permissions = platform::device::Device::Current().permissions;
  if (!permissions.HasUserAuthorizedPermission(kPermissionCamera) && !_cameraPermissionAsked) {
    // Set before the wait, so a second run of this routine does not ask again while the first
    // request is open or after it was refused.
    _cameraPermissionAsked = true;
    auto request = permissions.RequestUserPermissionAsync(kPermissionCamera);
    // Capturing by reference works because request lives in the coroutine frame, which lasts
    // through the suspension.
    co_await platform::WaitUntil([&request] { return request->IsDone(); });
  }
}

void Mapmanager::OnStartClick() { Navigation::Send(names::event::kLocationAR); }

// Start registers this as the dropdown's listener, so value is the index of the chosen option.
void Mapmanager::SetDropDownValue(int value) {
  switch (value) {
    case 0:
      Navigation::Send(names::event::kScanQR);
      break;
    case 1:
      Navigation::Send(names::event::kLocationAR);
      break;
    case 2:
      Debug::Log("Non");
      break;
    default:
      break;
  }
}

void Mapmanager::OnBirthClick() {
  // The profile may be opened before this screen ever started and fetched its popups.
  if (auto* p = Popup::Find(BirthPopup, names::popup::kBirthdate)) p->Show();
}

void Mapmanager::ShowDialoguePopup(const std::string& message) {
  UIManager::ShowMessage(Dialogpopup, names::popup::kDialogue, message);
}

// Restores the position only; rotation and zoom settings stay as they are.
void Mapmanager::OnCameraReset() {
  if (platform::GameObject* camera = MainCamera()) camera->transform().SetPosition(cameraStartPos);
}

void Mapmanager::CheckInFromSideMenu() {
  FromsideMenu = true;
  ChekInPinOnMapSctive(true);
}

// Closing takes effect only after CheckInFromSideMenu has set the flag; otherwise the call just
// logs. The flag is cleared on the way out, so a second close changes nothing.
void Mapmanager::ChekInPinOnMapSctive(bool value) {
  if (value) {
    if (auto* camera = _SecondCamera.Get()) camera->SetActive(true);
    if (auto* map = _SecondMap.Get()) map->gameObject().SetActive(true);
  } else if (FromsideMenu) {
    if (auto* camera = _SecondCamera.Get()) camera->SetActive(false);
    if (auto* map = _SecondMap.Get()) {
      map->gameObject().SetActive(false);
      // Removes the pins now, so the next opening does not show those of the previous one.
      if (auto* spawner = map->gameObject().GetComponent<SpawnOnMap>()) spawner->OnNextSearch();
    }
    FromsideMenu = false;
  } else {
    Debug::Log("Non");
  }
}

// Hides the second camera and map whoever opened them, without clearing pins or touching
// FromsideMenu.
void Mapmanager::backfromProfile() {
  if (auto* camera = _SecondCamera.Get()) camera->SetActive(false);
  if (auto* map = _SecondMap.Get()) map->gameObject().SetActive(false);
}

void Mapmanager::OnHelpClick() { UIManager::Instance().ShowHelpPopUp(); }
void Mapmanager::OnEditProfileClickPopup() { UIManager::Instance().ShowEditProfilePopup(); }
void Mapmanager::OnCheckInToConfirmPopup() { UIManager::Instance().ShowCheckInPopup(); }
void Mapmanager::AppWillNotCheckInPopup() { UIManager::Instance().ShowWillnotPopup(); }
void Mapmanager::OnRewardpointQRClick() { UIManager::Instance().ShowRewardQRPopup(); }
void Mapmanager::OnRewardPointARClick() { UIManager::Instance().ShowRewardARPopup(); }
void Mapmanager::CantSeeCollectedReward() { UIManager::Instance().ShowCantSeeRewardPopup(); }

}  // namespace app

#pragma once
// The map screen: keeps the user's position as text, asks the backend every minute how many
// QR places and camera-view collectibles lie around, shows the counts in the mode selector,
// turns the selector into a screen change, and owns the birth-date and dialogue popups and
// the second map on which check-in pins are shown.
#include <optional>
#include <string>

#include "app/account/Singleton.h"
#include "platform/engine/Event.h"
#include "platform/map/LocationProvider.h"
#include "platform/map/MapComponent.h"
#include "platform/nav/Drawer.h"
#include "platform/nav/Popup.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Text.h"

namespace app {

class Mapmanager : public Singleton<Mapmanager> {
 public:
  platform::Weak<platform::map::LocationProvider> _locationProvider;
  std::optional<std::string> _location;  // "latitude,longitude"; none until the first update
  std::string UserID;
  platform::Weak<platform::ui::Text> _text;
  platform::Weak<platform::ui::Dropdown> _dropdown;
  platform::Weak<platform::nav::Popup> BirthPopup;
  platform::Weak<platform::nav::Popup> Dialogpopup;
  platform::Weak<platform::nav::Drawer> _bottomdrawer;
  platform::Weak<platform::GameObject> _SecondCamera;
  platform::Weak<platform::map::MapComponent> _SecondMap;
  bool FromsideMenu = false;
  int totalCollectable = 0;
  platform::Vec3 cameraStartPos{};
  bool _cameraPermissionAsked = false;

  void OnStartClick();
  void SetDropDownValue(int value);
  void OnBirthClick();
  void ShowDialoguePopup(const std::string& message);
  void OnCameraReset();
  void CheckInFromSideMenu();
  void ChekInPinOnMapSctive(bool value);
  void backfromProfile();
  void OnHelpClick();
  void OnEditProfileClickPopup();
  void OnCheckInToConfirmPopup();
  void AppWillNotCheckInPopup();
  void OnRewardpointQRClick();
  void OnRewardPointARClick();
  void CantSeeCollectedReward();

  void CheckAroundResponseQR(const std::string& message);
  void CheckAroundResponseAR(const std::string& message);
  void CheckAroundPopUpResponse(const std::string& message);
  void LocationProvider_OnLocationUpdated(const platform::map::Location& location);

  // Not started by the screen itself.
  platform::Routine CheckAroundCollectibleQRPop();
  platform::Routine RequestPermissionsRoutine();

 protected:
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  platform::Routine WaitForUser();
  void StartCheckAround();
  platform::Routine CheckAroundCollectablesQR();
  platform::Routine CheckAroundCollectablesAR();
  platform::Routine CheckAround(const char* type, void (Mapmanager::*answer)(const std::string&));
  // Splits _location and shows it; false while no position has arrived.
  bool TakePosition(std::string& latitude, std::string& longitude);
  void SetCount(int option, const std::string& message);

  platform::Event<const platform::map::Location&>::Connection locationSubscription_;
};

}  // namespace app

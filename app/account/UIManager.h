#pragma once
// The screen shell: the named popups every screen uses (above all the internet popup, the
// app's message box, and the loading popup), the data of the logged-in user that the other
// controllers read, and the start-up screen setting.
#include <cstdint>
#include <string>
#include <vector>

#include "app/account/Singleton.h"
#include "app/backend/Fulluserdata.h"
#include "app/backend/ResponseRecords.h"
#include "platform/engine/Weak.h"
#include "platform/nav/Popup.h"

namespace app {

struct LatLong {
  double latitude = 0;
  double longitude = 0;
};

class UIManager : public Singleton<UIManager> {
 public:
  // Popups, fetched by name at start.
  platform::Weak<platform::nav::Popup> InternetPopup, LoadingPopup, HelpPopup, EditPopup, CheckInPopup,
      WillnotPopup, RewardQRPopup, RewardARPopup, CantSeeRewardPopup, TermConditionPopup;
  platform::Weak<platform::GameObject> _forgetpassword;  // set in the scene

  // The logged-in user and what other controllers share through the shell.
  Fulluserdata UserHistoryData;
  LoginResponse _LoginResponse;
  std::string ReloadLoginID;   // memory only: the silent re-login of the profile uses them
  std::string ReloadPassword;
  std::vector<std::uint8_t> _bytes;  // PNG of the photo picked since start
  LatLong _latlong;

  void ShowInternetPop(const std::string& message);
  void ShowLoading();
  void HideLoading();
  void ShowHelpPopUp();
  void ShowEditProfilePopup();
  void ShowCheckInPopup();
  void ShowWillnotPopup();
  void ShowRewardQRPopup();
  void ShowRewardARPopup();
  void ShowCantSeeRewardPopup();
  void ShowTermAndConditionPopup();
  void Setforgetpassword(bool active);

  // Whether a user is logged in: login or registration filled the user record.
  bool HasUser() const { return !UserHistoryData._data.id.empty(); }

 protected:
  void Start() override;

 private:
  void FetchPopups();
  void KeepScreenAwake();
  static void ShowPopup(const platform::Weak<platform::nav::Popup>& popup, const char* name);
};

}  // namespace app

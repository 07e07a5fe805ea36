#pragma once
// The screen shell: the named popups every screen uses (above all the internet popup, the
// app's message box, and the loading popup), the data of the logged-in user that the other
// controllers read, and the start-up screen setting. The forms before the map (login with
// remember-me, automatic login and log-out, forgot password, the three registration steps) keep
// their controls and the methods the scene binds here, and their work in the form classes
// behind it.
#include <string>

#include "app/account/ForgotPasswordForm.h"
#include "app/account/LoginForm.h"
#include "app/account/RegistrationForm.h"
#include "app/account/Singleton.h"
#include "app/backend/Fulluserdata.h"
#include "app/backend/ResponseRecords.h"
#include "platform/engine/Task.h"
#include "platform/engine/Weak.h"
#include "platform/map/LatLon.h"
#include "platform/nav/Popup.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Toggle.h"

namespace app {

class UIManager : public Singleton<UIManager> {
 public:
  // Popups, fetched by name at start.
  platform::Weak<platform::nav::Popup> InternetPopup, LoadingPopup, HelpPopup, EditPopup, CheckInPopup, WillnotPopup,
      RewardQRPopup, RewardARPopup, CantSeeRewardPopup, TermConditionPopup;
  platform::Weak<platform::GameObject> _forgetpassword;  // set in the scene

  // The logged-in user and what other controllers share through the shell.
  Fulluserdata UserHistoryData;
  LoginResponse _LoginResponse;
  std::string ReloadLoginID;  // memory only: the silent re-login of the profile uses them
  std::string ReloadPassword;
  platform::map::LatLon _latlong;

  // Form controls, set in the scene.
  platform::Weak<platform::ui::InputField> _LoginID, _password, _ForgetPassInput;
  platform::Weak<platform::ui::Toggle> _RememberToggle;
  platform::Weak<platform::ui::InputField> _Name, _Surname, _emailID, _ConfirmPassword, _mobilenumber;
  platform::Weak<platform::ui::Dropdown> _Date, _Month, _Year, _Gender, _Relationship;
  platform::Weak<platform::ui::InputField> _Address, _Profession;
  platform::Weak<platform::ui::Toggle> _termCondition;

  static constexpr const char* kEnableLocation =
      "Please Enable Device Location.\nIt is necessary to run this application.";

  // The remembered login (RememberedLogin): "REMEMBER" and "ID" in the stored settings,
  // "PASSWORD" only in the protected credential store, which is read and written in the
  // background: the getter hands back the lookup, the setter logs a failed store later.
  int SetRemember() const;
  void SetRemember(int value);
  std::string ID() const;
  void ID(const std::string& value);
  platform::Task<std::optional<std::string>> password() const;
  void password(const std::string& value);

  void ShowInternetPop(const std::string& message);
  // The one way a message is shown: `message` as the only label of the popup in `popup`
  // (fetched by `name` when the slot is still empty). The internet popup and the map
  // screen's dialogue both show theirs through it.
  static void ShowMessage(platform::Weak<platform::nav::Popup>& popup, const char* name, const std::string& message);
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

  // The forms before the map: bound by the scene, carried out by the form classes.
  void SetYearDropDown();
  void GetIDPassword();
  void SetIDPassword();
  void SetRememberMethod();
  void OnLoginButtonCLick();
  void LoginApiResponse(const std::string& message);
  void OnForgetPassClick();
  void ForgetPassResponse(const std::string& message);
  void OnRegisterOneClick();
  void OnRegisterTwoClick();
  void OnRegisterThreeClick();
  void RegisterApiResponse(const std::string& message);
  // The backend accepted a new password for the current login: the silent re-login and,
  // when remembering, the remembered login use it from now on.
  void PasswordChanged(const std::string& newPassword);
  // The silent re-login that refreshes the profile.
  void ReloadProfile();
  void ReloadProfileResponse(const std::string& message);
  // Bound to the profile's log-out button: forgets the remembered login and the logged-in
  // user, and shows the login form on screens started anew.
  void OnLogoutClick();

  // Whether a user is logged in: login or registration filled the user record.
  bool HasUser() const { return !UserHistoryData._data.id.empty(); }

 protected:
  void Start() override;

 private:
  void FetchPopups();
  void KeepScreenAwake();
  static void ShowPopup(platform::Weak<platform::nav::Popup>& popup, const char* name);

  LoginForm login_{*this};
  ForgotPasswordForm forgotPassword_{*this};
  RegistrationForm registration_{*this};
};

}  // namespace app

/*
 * Puts up the app's popups and passes the login, forgotten-password and registration actions on to
 * the form objects that do the work. Start fills the popup slots by name; the show methods hand
 * both the slot and the name to the lookup, so they do not depend on Start having run. The form
 * actions hold no logic here: they go to three form members that are constructed with this object.
 * The remembered flag and id go straight to RememberedLogin, while a new password takes the way
 * through the login form.
 */
#include "app/account/UIManager.h"

#include "app/SceneNames.h"
#include "app/account/RememberedLogin.h"
#include "platform/device/Device.h"
#include "platform/engine/Debug.h"

namespace app {

using platform::Debug;
using platform::nav::Popup;

void UIManager::Start() {
  // Ordered as the device starts the shell: screen, popups, then the remembered login.
  KeepScreenAwake();
  FetchPopups();
  SetYearDropDown();
  GetIDPassword();
  SetIDPassword();
}

void UIManager::KeepScreenAwake() {
  // Set once at start, and nothing in this class puts it back, so the setting holds beyond the
  // forms before the map.
  platform::device::Device::Current().screen.SetSleepTimeout(platform::device::ScreenSettings::kNeverSleep);
}

void UIManager::FetchPopups() {
  // The name given for a slot here must be the one its show method passes below, or the first
  // fetch and a later lookup could end at different popups.
  InternetPopup = Popup::Find(names::popup::kInternet);
  LoadingPopup = Popup::Find(names::popup::kLoading);
  HelpPopup = Popup::Find(names::popup::kHelp);
  EditPopup = Popup::Find(names::popup::kEditProfile);
  CheckInPopup = Popup::Find(names::popup::kCheckIn);
  WillnotPopup = Popup::Find(names::popup::kWillnot);
  RewardQRPopup = Popup::Find(names::popup::kRewardQR);
  RewardARPopup = Popup::Find(names::popup::kRewardAR);
  CantSeeRewardPopup = Popup::Find(names::popup::kCantSeeReward);
  TermConditionPopup = Popup::Find(names::popup::kTermUse);
}

// The slot comes by reference together with its name, so one helper serves all the plain popups. A
// popup that cannot be found is reported in the log alone; the caller gets no sign of it.
void UIManager::ShowPopup(platform::Weak<Popup>& popup, const char* name) {
  // Callers may run before the start that fetches their popup: fetch it by name then.
  if (Popup* p = Popup::Find(popup, name)) {
    p->Show();
  } else {
    Debug::LogError(std::string("Popup not in the scene: ") + name);
  }
}

void UIManager::ShowMessage(platform::Weak<Popup>& popup, const char* name, const std::string& message) {
  if (Popup* p = Popup::Find(popup, name)) {
    // The label is set before the popup is shown, so it does not open with the text of an earlier
    // message.
    p->SetLabels({message});
    p->Show();
  } else {
    // The message is not lost without its popup: it reaches the log.
    Debug::LogError(std::string("Popup not in the scene: ") + name + "; message: " + message);
  }
}

void UIManager::ShowInternetPop(const std::string& message) {
  ShowMessage(InternetPopup, names::popup::kInternet, message);
}

void UIManager::ShowLoading() {
  // Unlike ShowPopup, a missing loading popup is passed over without a log entry, and the request
  // that wanted it simply goes on.
  if (Popup* p = Popup::Find(LoadingPopup, names::popup::kLoading)) p->Show();
}

void UIManager::HideLoading() {
  if (Popup* p = Popup::Find(LoadingPopup, names::popup::kLoading)) p->Hide();
}

void UIManager::ShowHelpPopUp() { ShowPopup(HelpPopup, names::popup::kHelp); }
void UIManager::ShowEditProfilePopup() { ShowPopup(EditPopup, names::popup::kEditProfile); }
void UIManager::ShowCheckInPopup() { ShowPopup(CheckInPopup, names::popup::kCheckIn); }
void UIManager::ShowWillnotPopup() { ShowPopup(WillnotPopup, names::popup::kWillnot); }
void UIManager::ShowRewardQRPopup() { ShowPopup(RewardQRPopup, names::popup::kRewardQR); }
void UIManager::ShowRewardARPopup() { ShowPopup(RewardARPopup, names::popup::kRewardAR); }
void UIManager::ShowCantSeeRewardPopup() { ShowPopup(CantSeeRewardPopup, names::popup::kCantSeeReward); }
void UIManager::ShowTermAndConditionPopup() { ShowPopup(TermConditionPopup, names::popup::kTermUse); }

void UIManager::Setforgetpassword(bool active) {
  // Nothing happens when the panel was not set in the scene or is already destroyed, because the
  // weak reference then gives null.
  if (platform::GameObject* panel = _forgetpassword.Get()) panel->SetActive(active);
}

// ---- the forms before the map -------------------------------------------------------------------

int UIManager::SetRemember() const { return RememberedLogin::Remember(); }
void UIManager::SetRemember(int value) { RememberedLogin::SetRemember(value); }
std::string UIManager::ID() const { return RememberedLogin::Id(); }
void UIManager::ID(const std::string& value) { RememberedLogin::SetId(value); }
// Hands back a task and not the text, so the caller has to await it and then check the optional
// before using the password.
platform::Task<std::optional<std::string>> UIManager::password() const { return RememberedLogin::Password(); }
void UIManager::password(const std::string& value) { login_.RememberPassword(value); }

void UIManager::SetYearDropDown() { registration_.FillYears(); }
void UIManager::GetIDPassword() { login_.ReadRemembered(); }
void UIManager::SetIDPassword() { login_.StoreRemembered(); }
void UIManager::SetRememberMethod() { login_.StoreRememberChoice(); }
void UIManager::OnLoginButtonCLick() { login_.Submit(); }
// The answer is passed on as the text that came in; decoding it is left to the form, as in the
// other response methods here.
void UIManager::LoginApiResponse(const std::string& message) { login_.TakeAnswer(message); }
void UIManager::OnForgetPassClick() { forgotPassword_.Submit(); }
void UIManager::ForgetPassResponse(const std::string& message) { forgotPassword_.TakeAnswer(message); }
void UIManager::OnRegisterOneClick() { registration_.StepOne(); }
void UIManager::OnRegisterTwoClick() { registration_.StepTwo(); }
void UIManager::OnRegisterThreeClick() { registration_.StepThree(); }
void UIManager::RegisterApiResponse(const std::string& message) { registration_.TakeAnswer(message); }
// Userdata calls this after an accepted password change. Without it the next ReloadProfile would
// log in with the old password.
void UIManager::PasswordChanged(const std::string& newPassword) { login_.PasswordChanged(newPassword); }
void UIManager::ReloadProfile() { login_.Relogin(); }
void UIManager::ReloadProfileResponse(const std::string& message) { login_.TakeReloginAnswer(message); }
void UIManager::OnLogoutClick() { login_.LogOut(); }

}  // namespace app

#include "app/account/UIManager.h"

#include <algorithm>

#include "app/SceneNames.h"
#include "app/account/GalaryManager.h"
#include "app/account/Userdata.h"
#include "app/backend/APIManager.h"
#include "app/backend/DecodeAnswer.h"
#include "platform/device/Device.h"
#include "platform/engine/Debug.h"
#include "platform/engine/NumberText.h"
#include "platform/nav/Navigation.h"
#include "platform/storage/Storage.h"
#include "platform/ui/ControlValues.h"

namespace app {

using platform::nav::Popup;

using platform::Debug;
using platform::nav::Navigation;
using platform::storage::Storage;

void UIManager::Start() {
  // Ordered as the device starts the shell: screen, popups, then the remembered login.
  KeepScreenAwake();
  FetchPopups();
  SetYearDropDown();
  GetIDPassword();
  SetIDPassword();
}

void UIManager::KeepScreenAwake() {
  platform::device::Device::Current().screen.SetSleepTimeout(platform::device::ScreenSettings::kNeverSleep);
}

void UIManager::FetchPopups() {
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
    p->SetLabels({message});
    p->Show();
  } else {
    // The message is not lost without its popup: it reaches the log.
    Debug::LogError(std::string("Popup not in the scene: ") + name + "; message: " + message);
  }
}

void UIManager::ShowInternetPop(const std::string& message) { ShowMessage(InternetPopup, names::popup::kInternet, message); }

void UIManager::ShowLoading() {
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
  if (platform::GameObject* panel = _forgetpassword.Get()) panel->SetActive(active);
}

// ---- the remembered login ------------------------------------------------------------------------

namespace {
using platform::ui::SelectedTextOf;
using platform::ui::TextOf;

constexpr const char* kRememberKey = "REMEMBER";
constexpr const char* kIdKey = "ID";
constexpr const char* kPasswordKey = "PASSWORD";

// Colours the placeholder red when the field is empty; answers whether it holds text.
bool RequireText(const platform::Weak<platform::ui::InputField>& field) {
  platform::ui::InputField* f = field.Get();
  if (f && !f->text().empty()) return true;
  if (f && f->placeholder) f->placeholder->color = platform::Color::Red();
  return false;
}

bool LocationSwitchedOn() { return platform::device::Device::Current().location.IsEnabledByUser(); }
}  // namespace

int UIManager::SetRemember() const { return Storage::Settings().GetInt(kRememberKey, 0); }
void UIManager::SetRemember(int value) { Storage::Settings().SetInt(kRememberKey, value); }
std::string UIManager::ID() const { return Storage::Settings().GetString(kIdKey); }
void UIManager::ID(const std::string& value) { Storage::Settings().SetString(kIdKey, value); }

std::string UIManager::password() const { return Storage::Credentials().Lookup(kPasswordKey).value_or(std::string()); }

void UIManager::password(const std::string& value) {
  // Never anywhere but the credential store: without one the password is simply not kept.
  const auto result = Storage::Credentials().Store(kPasswordKey, value);
  if (!result) Debug::LogError("The password cannot be remembered: " + result.error);
}

void UIManager::SetYearDropDown() {
  platform::ui::Dropdown* years = _Year.Get();
  if (!years) return;
  const int now = gameObject().engine().clock().LocalNow().year;
  std::vector<std::string> texts;
  for (int y = now; y >= now - 150; --y) texts.push_back(platform::IntText(y));
  years->AddOptions(texts);
}

void UIManager::GetIDPassword() {
  const int remember = SetRemember();
  if (remember == 0) {
    if (auto* t = _RememberToggle.Get()) t->SetIsOnWithoutNotify(false);
  } else if (remember == 1) {
    if (auto* t = _RememberToggle.Get()) t->SetIsOnWithoutNotify(true);
    const std::string id = ID();
    const std::string pass = password();
    if (auto* f = _LoginID.Get()) f->SetText(id);
    if (auto* f = _password.Get()) f->SetText(pass);
    ReloadLoginID = id;
    ReloadPassword = pass;
    StartCoroutine(AutoLogin(), "AutoLogin");
  }
}

platform::Routine UIManager::AutoLogin() {
  co_await platform::WaitForSeconds(1);
  OnLoginButtonCLick();
}

bool UIManager::Remembering() const {
  const platform::ui::Toggle* toggle = _RememberToggle.Get();
  return toggle && toggle->isOn();
}

void UIManager::SetIDPassword() {
  if (!Remembering()) {
    StartCoroutine(SendNoRemember(), "NoRemember");
    return;
  }
  // The credentials of the current login, not the login form's: after a password change
  // the form still holds the old password, which the next start would be refused with.
  password(ReloadPassword);
  ID(ReloadLoginID);
  Debug::Log("remember");
}

void UIManager::PasswordChanged(const std::string& newPassword) {
  ReloadPassword = newPassword;
  if (Remembering()) password(newPassword);
}

platform::Routine UIManager::SendNoRemember() {
  co_await platform::WaitForSeconds(0.5);
  // The event lets the scene leave the start-up screen for the login form. Once someone is
  // logged in the main screens are shown and nothing listens for it any more.
  if (!HasUser()) Navigation::Send(names::event::kNoRemember);
}

void UIManager::SetRememberMethod() {
  platform::ui::Toggle* toggle = _RememberToggle.Get();
  SetRemember(toggle && toggle->isOn() ? 1 : 0);
}

// ---- login -------------------------------------------------------------------------------------

void UIManager::OnLoginButtonCLick() {
  const bool hasId = RequireText(_LoginID);
  const bool hasPassword = RequireText(_password);
  if (!hasId || !hasPassword) return;
  if (!LocationSwitchedOn()) {
    ShowInternetPop(kEnableLocation);
    return;
  }
  APIManager::Instance().OnLoginClick(TextOf(_LoginID), TextOf(_password),
                                      BindText(this, &UIManager::LoginApiResponse));
}

bool UIManager::TakeLoginAnswer(const std::string& message) {
  auto decoded = DecodeAnswer<LoginResponse>(message, "login response");
  if (!decoded) return false;
  _LoginResponse = std::move(*decoded);
  Debug::Log("login response LoginResponse");
  if (_LoginResponse.status_code == "0") {
    ShowInternetPop(_LoginResponse.message);
    return false;
  }
  if (_LoginResponse.data.empty()) {
    Debug::LogError("login response holds no user");
    return false;
  }
  return true;
}

namespace {
Fulluserdata FromLogin(const LoginResponse& r) {
  return Fulluserdata(r.data.front(), r.total_rewardpoint, r.total_checkin, r.total_category, r.used_category,
                      r.total_collectable, r.used_collectable);
}
}  // namespace

void UIManager::LoginApiResponse(const std::string& message) {
  if (!TakeLoginAnswer(message)) return;
  // The accepted credentials become the current login before they are remembered.
  ReloadLoginID = TextOf(_LoginID);
  ReloadPassword = TextOf(_password);
  SetIDPassword();
  UserHistoryData = FromLogin(_LoginResponse);
  Navigation::Send(names::event::kLoginSuccess);
}

// ---- forgot password ---------------------------------------------------------------------------

void UIManager::OnForgetPassClick() {
  if (!RequireText(_ForgetPassInput)) return;
  APIManager::Instance().OnForgetPasswordclick(TextOf(_ForgetPassInput),
                                               BindText(this, &UIManager::ForgetPassResponse));
}

void UIManager::ForgetPassResponse(const std::string& message) {
  auto decoded = DecodeAnswer<app::ForgetPassResponse>(message, "forgot password response");
  if (!decoded) return;
  ShowInternetPop(decoded->message);
}

// ---- registration ------------------------------------------------------------------------------

void UIManager::OnRegisterOneClick() {
  // Every empty field turns red, not only the first.
  bool complete = RequireText(_Name);
  complete = RequireText(_Surname) && complete;
  complete = RequireText(_emailID) && complete;
  complete = RequireText(_ConfirmPassword) && complete;
  if (complete) Navigation::Send(names::event::kRegisterTwo);
}

void UIManager::OnRegisterTwoClick() {
  const bool hasNumber = RequireText(_mobilenumber);
  auto unchosen = [](const platform::Weak<platform::ui::Dropdown>& d) { return !d || d->value() == 0; };
  if (unchosen(_Month) || unchosen(_Date) || unchosen(_Year)) {
    ShowInternetPop("Please Enter Your Birthdate");
    return;
  }
  if (hasNumber) Navigation::Send(names::event::kRegisterThree);
}

void UIManager::OnRegisterThreeClick() {
  if (!_termCondition || !_termCondition->isOn()) {
    ShowInternetPop("Please accept Term & Condition");
    return;
  }
  if (!LocationSwitchedOn()) {
    ShowInternetPop(kEnableLocation);
    return;
  }
  const std::string birthdate = SelectedTextOf(_Date) + "-" + SelectedTextOf(_Month) + "-" + SelectedTextOf(_Year);
  APIManager::Instance().OnRegisterButtonClick(
      TextOf(_Name), TextOf(_Surname), birthdate, SelectedTextOf(_Gender), TextOf(_mobilenumber), TextOf(_emailID),
      TextOf(_ConfirmPassword), GalaryManager::Instance()._bytes, TextOf(_Address), TextOf(_Profession),
      SelectedTextOf(_Relationship), BindText(this, &UIManager::RegisterApiResponse));
}

void UIManager::RegisterApiResponse(const std::string& message) {
  auto decoded = DecodeAnswer<RegisterResponse>(message, "register response");
  if (!decoded) return;
  if (decoded->status_code == "0") {
    ShowInternetPop(decoded->message);
    return;
  }
  if (decoded->data.empty()) {
    Debug::LogError("register response holds no user");
    return;
  }
  UserHistoryData = Fulluserdata(decoded->data.front(), 0, "0", 0, 0, 0, 0);
  Navigation::Send(names::event::kLoginSuccess);
  ReloadLoginID = TextOf(_emailID);
  ReloadPassword = TextOf(_ConfirmPassword);
}

// ---- the silent re-login of the profile -------------------------------------------------------------

void UIManager::ReloadProfile() {
  Debug::Log("reload data" + UserHistoryData._data.email);
  APIManager::Instance().OnLoginClick(ReloadLoginID, ReloadPassword, BindText(this, &UIManager::ReloadProfileResponse));
}

void UIManager::ReloadProfileResponse(const std::string& message) {
  if (!TakeLoginAnswer(message)) return;
  SetIDPassword();
  UserHistoryData = FromLogin(_LoginResponse);
  Debug::Log("User updated data Fulluserdata");
  Userdata::Instance().SetLoginResponse();
}

}  // namespace app

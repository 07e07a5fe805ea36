/*
 * Takes typed or remembered credentials through the backend login to the user data on the shell.
 * Submit and Relogin send the same request, but their answers return through different UIManager
 * methods to TakeAnswer and TakeReloginAnswer, which share TakeLoginAnswer for decoding and
 * checks. The shell's ReloadLoginID and ReloadPassword hold the current login; StoreRemembered and
 * Relogin read those and not the form fields. Work that has to wait runs as coroutines on the
 * shell.
 */
#include "app/account/LoginForm.h"

#include "app/SceneNames.h"
#include "app/account/FormChecks.h"
#include "app/account/RememberedLogin.h"
#include "app/account/UIManager.h"
#include "app/account/Userdata.h"
#include "app/backend/APIManager.h"
#include "app/backend/DecodeAnswer.h"
#include "platform/engine/Debug.h"
#include "platform/nav/Navigation.h"
#include "platform/ui/ControlValues.h"

namespace app {

using platform::Debug;
using platform::nav::Navigation;
using platform::ui::TextOf;

namespace {
// Reads the first user without a check, so data must not be empty; TakeLoginAnswer makes sure of
// that for both callers.
Fulluserdata FromLogin(const LoginResponse& r) {
  return Fulluserdata(r.data.front(), r.total_rewardpoint, r.total_checkin, r.total_category, r.used_category,
                      r.total_collectable, r.used_collectable);
}
}  // namespace

// ---- remember-me ---------------------------------------------------------------------------------

void LoginForm::ReadRemembered() {
  // A value other than 0 or 1 leaves the toggle and the fields as the scene set them.
  const int remember = RememberedLogin::Remember();
  if (remember == 0) {
    // Set without the change notice, so restoring the choice does not count as the user changing
    // it.
    if (auto* t = shell_._RememberToggle.Get()) t->SetIsOnWithoutNotify(false);
  } else if (remember == 1) {
    if (auto* t = shell_._RememberToggle.Get()) t->SetIsOnWithoutNotify(true);
    const std::string id = RememberedLogin::Id();
    if (auto* f = shell_._LoginID.Get()) f->SetText(id);
    shell_.ReloadLoginID = id;
    shell_.StartCoroutine(AutoLogin(), "AutoLogin");
  }
}

platform::Routine LoginForm::AutoLogin() {
  // The key store answers while the second runs; a slow one delays the login, never a frame.
  auto lookup = RememberedLogin::Password();
  // Both waits must end before the login: a lookup that takes 0.2 seconds still logs in after one
  // second, one that takes three logs in after about three.
  co_await platform::WaitForSeconds(1);
  co_await platform::WaitUntil([&lookup] { return lookup.IsDone(); });
  // A password that is not in the store becomes an empty text, and Submit then stops at the
  // required field instead of asking the backend.
  const std::string pass = lookup.Take().value_or(std::string());
  if (auto* f = shell_._password.Get()) f->SetText(pass);
  shell_.ReloadPassword = pass;
  shell_.OnLoginButtonCLick();
}

void LoginForm::RememberPassword(std::string password) {
  shell_.StartCoroutine(StorePassword(std::move(password)), "RememberPassword");
}

platform::Routine LoginForm::StorePassword(std::string password) {
  auto stored = RememberedLogin::SetPassword(std::move(password));
  // The task lives in this coroutine's frame, which stays alive through the wait, so the condition
  // may hold it by reference.
  co_await platform::WaitUntil([&stored] { return stored.IsDone(); });
  if (!stored.Value()) Debug::LogError("The password cannot be remembered: " + stored.Value().error());
}

bool LoginForm::Remembering() const {
  // A scene without the toggle counts as not remembering.
  const platform::ui::Toggle* toggle = shell_._RememberToggle.Get();
  return toggle && toggle->isOn();
}

void LoginForm::StoreRemembered() {
  if (!Remembering()) {
    shell_.StartCoroutine(SendNoRemember(), "NoRemember");
    return;
  }
  // The credentials of the current login, not the login form's: after a password change
  // the form still holds the old password, which the next start would be refused with.
  RememberPassword(shell_.ReloadPassword);
  RememberedLogin::SetId(shell_.ReloadLoginID);
  Debug::Log("remember");
}

platform::Routine LoginForm::SendNoRemember() {
  co_await platform::WaitForSeconds(0.5);
  Navigation::Send(names::event::kNoRemember);
}

void LoginForm::StoreRememberChoice() { RememberedLogin::SetRemember(Remembering() ? 1 : 0); }

void LoginForm::PasswordChanged(const std::string& newPassword) {
  // Updated even when nothing is remembered, because Relogin signs in with this copy and would
  // otherwise send the old password.
  shell_.ReloadPassword = newPassword;
  if (Remembering()) RememberPassword(newPassword);
}

// ---- login -------------------------------------------------------------------------------------

void LoginForm::Submit() {
  // Both checks run before either result is tested, so two empty fields both turn red at once.
  const bool hasId = RequireText(shell_._LoginID);
  const bool hasPassword = RequireText(shell_._password);
  if (!hasId || !hasPassword) return;
  if (!LocationSwitchedOn()) {
    shell_.ShowInternetPop(UIManager::kEnableLocation);
    return;
  }
  APIManager::Instance().OnLoginClick(TextOf(shell_._LoginID), TextOf(shell_._password),
                                      BindText(&shell_, &UIManager::LoginApiResponse));
}

// A refused login, status "0", shows the backend's message; an answer without a user is only
// logged. Both return false, and the callers then leave the current credentials and
// UserHistoryData alone, although _LoginResponse has already been replaced by the new answer.
bool LoginForm::TakeLoginAnswer(const std::string& message) {
  auto decoded = DecodeAnswer<LoginResponse>(message, "login response");
  if (!decoded) return false;
  shell_._LoginResponse = std::move(*decoded);
  Debug::Log("login response LoginResponse");
  if (shell_._LoginResponse.status_code == "0") {
    shell_.ShowInternetPop(shell_._LoginResponse.message);
    return false;
  }
  if (shell_._LoginResponse.data.empty()) {
    Debug::LogError("login response holds no user");
    return false;
  }
  return true;
}

void LoginForm::TakeAnswer(const std::string& message) {
  if (!TakeLoginAnswer(message)) return;
  // The accepted credentials become the current login before they are remembered.
  shell_.ReloadLoginID = TextOf(shell_._LoginID);
  shell_.ReloadPassword = TextOf(shell_._password);
  StoreRemembered();
  shell_.UserHistoryData = FromLogin(shell_._LoginResponse);
  // Sent last, so whatever reacts to the event finds the new user's data on the shell.
  Navigation::Send(names::event::kLoginSuccess);
}

// ---- the silent re-login of the profile -------------------------------------------------------------

void LoginForm::Relogin() {
  Debug::Log("reload data" + shell_.UserHistoryData._data.email);
  APIManager::Instance().OnLoginClick(shell_.ReloadLoginID, shell_.ReloadPassword,
                                      BindText(&shell_, &UIManager::ReloadProfileResponse));
}

// Unlike TakeAnswer, this sends no kLoginSuccess event and leaves the current credentials as they
// are, since the request was made with them.
void LoginForm::TakeReloginAnswer(const std::string& message) {
  if (!TakeLoginAnswer(message)) return;
  StoreRemembered();
  shell_.UserHistoryData = FromLogin(shell_._LoginResponse);
  Debug::Log("User updated data Fulluserdata");
  Userdata::Instance().SetLoginResponse();
}

}  // namespace app

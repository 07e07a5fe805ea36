#include "app/account/LoginForm.h"

#include "app/SceneNames.h"
#include "app/account/FormChecks.h"
#include "app/account/RememberedLogin.h"
#include "app/account/UIManager.h"
#include "app/account/Userdata.h"
#include "app/backend/APIManager.h"
#include "app/backend/DecodeAnswer.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"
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

double LoginForm::Now() const { return shell_.gameObject().engine().clock().RealtimeSinceStartup(); }

platform::Routine LoginForm::AutoLogin() {
  // The key store answers while the second runs; a slow one delays the login, never a frame,
  // and one that does not answer in time is given up on.
  auto lookup = RememberedLogin::Password();
  const double giveUpAt = Now() + kKeyStoreWait;
  co_await platform::WaitForSeconds(1);
  co_await platform::WaitUntil([this, &lookup, giveUpAt] { return lookup.IsDone() || Now() >= giveUpAt; });
  std::string pass;
  if (lookup.IsDone()) {
    pass = lookup.Take().value_or(std::string());
  } else {
    Debug::LogError("The key store did not hand over the remembered password in time");
  }
  if (pass.empty()) {
    GiveUpAutoLogin(kPasswordUnavailable);
    co_return;
  }
  if (auto* f = shell_._password.Get()) f->SetText(pass);
  shell_.ReloadPassword = pass;

  // The request's callback holds `inFlight`, and the request runner lets go of the callback
  // when the request ends, whether an answer came or a failure was shown instead.
  auto inFlight = std::make_shared<bool>(true);
  const std::weak_ptr<bool> watch = inFlight;
  shell_._LoginResponse = LoginResponse();
  if (!Submit(std::move(inFlight))) {
    GiveUpAutoLogin({});
    co_return;
  }
  co_await platform::WaitUntil([&watch] { return watch.expired(); });
  if (shell_.HasUser()) co_return;
  if (shell_._LoginResponse.status_code == "0") {
    // The backend refused the remembered password and its message is shown. It is forgotten,
    // so that the next start does not send it again; the e-mail address and the remember
    // choice stay, and the next accepted login with the toggle on remembers the new one.
    shell_.ReloadPassword.clear();
    if (auto* f = shell_._password.Get()) f->SetText("");
    shell_.StartCoroutine(ForgetPassword(), "ForgetPassword");
    GiveUpAutoLogin({});
    co_return;
  }
  // No answer (the request runner has said why) or one that holds no user.
  const platform::nav::Popup* popup = shell_.InternetPopup.Get();
  GiveUpAutoLogin(popup && popup->IsShown() ? std::string() : std::string(kAutoLoginFailed));
}

void LoginForm::GiveUpAutoLogin(const std::string& message) {
  if (!message.empty()) shell_.ShowInternetPop(message);
  Navigation::Send(names::event::kAutoLoginFailed);
}

platform::Routine LoginForm::ForgetPassword() {
  auto cleared = RememberedLogin::ForgetPassword();
  co_await platform::WaitUntil([&cleared] { return cleared.IsDone(); });
  if (!cleared.Value()) Debug::LogError("The remembered password cannot be forgotten: " + cleared.Value().error());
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
  // the form still holds the old password, which the next start would be refused with. At
  // start the remembered password is still being read (it is empty here): storing it now
  // would overwrite the one the automatic login is about to use.
  if (!shell_.ReloadPassword.empty()) RememberPassword(shell_.ReloadPassword);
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

bool LoginForm::Submit(std::shared_ptr<const void> watch) {
  const bool hasId = RequireText(shell_._LoginID);
  const bool hasPassword = RequireText(shell_._password);
  if (!hasId || !hasPassword) return false;
  if (!LocationSwitchedOn()) {
    shell_.ShowInternetPop(UIManager::kEnableLocation);
    return false;
  }
  TextCallback answer = BindText(&shell_, &UIManager::LoginApiResponse);
  if (watch) answer = [answer = std::move(answer), watch = std::move(watch)](const std::string& body) { answer(body); };
  APIManager::Instance().OnLoginClick(TextOf(shell_._LoginID), TextOf(shell_._password), std::move(answer));
  return true;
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

// ---- log-out ---------------------------------------------------------------------------------------

void LoginForm::LogOut() {
  Debug::Log("log out");
  // Nothing of the login is left for the next start to use...
  RememberedLogin::SetRemember(0);
  RememberedLogin::ForgetId();
  if (auto* t = shell_._RememberToggle.Get()) t->SetIsOnWithoutNotify(false);
  // ...nor for this run: the user, their answer and the credentials of the silent re-login.
  shell_.StopCoroutine("AutoLogin");
  shell_.UserHistoryData = Fulluserdata();
  shell_._LoginResponse = LoginResponse();
  shell_.ReloadLoginID.clear();
  shell_.ReloadPassword.clear();
  if (auto* f = shell_._password.Get()) f->SetText("");
  shell_.StopCoroutine("LogOut");
  shell_.StartCoroutine(RestartLoggedOut(), "LogOut");
}

platform::Routine LoginForm::RestartLoggedOut() {
  // Waited for so that a store that cannot forget it is said in the log; one that does not
  // answer in time is not waited for any longer (the call still reaches it).
  auto cleared = RememberedLogin::ForgetPassword();
  const double giveUpAt = Now() + kKeyStoreWait;
  shell_.ShowLoading();
  co_await platform::WaitUntil([this, &cleared, giveUpAt] { return cleared.IsDone() || Now() >= giveUpAt; });
  if (!cleared.IsDone()) {
    Debug::LogError("The remembered password cannot be forgotten: the key store did not answer in time");
  } else if (!cleared.Value()) {
    Debug::LogError("The remembered password cannot be forgotten: " + cleared.Value().error());
  }
  // Every screen starts anew, so none shows what the previous user saw, and the start of
  // the shell finds nothing to remember: the login form follows the start screen.
  Debug::Log("logged out: the screens start anew");
  shell_.gameObject().engine().LoadScene(names::scene::kBoot);
}

}  // namespace app

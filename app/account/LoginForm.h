#pragma once
// The login form behind the shell: the checks and the login with its answer, remember-me
// with the automatic login at start, the silent re-login that refreshes the profile, and
// the log-out. It works on the form controls and login data that the scene and the other
// controllers find on UIManager, which owns it and forwards the methods the scene binds to it.
#include <memory>
#include <string>

#include "platform/engine/Routine.h"

namespace app {

class UIManager;

class LoginForm {
 public:
  // How long the automatic login waits for the key store to hand over the remembered
  // password, in seconds of engine time from the start. The Secret Service gives up on its
  // own after 5 s; a store that still has not answered is not waited for any longer.
  static constexpr double kKeyStoreWait = 6;
  static constexpr const char* kPasswordUnavailable =
      "Your saved password could not be read.\nPlease enter it to log in.";
  static constexpr const char* kAutoLoginFailed = "You could not be logged in automatically.\nPlease log in.";

  explicit LoginForm(UIManager& shell) : shell_(shell) {}
  LoginForm(const LoginForm&) = delete;
  LoginForm& operator=(const LoginForm&) = delete;

  // At start: fills the form from the remembered login and, when remembering, logs in a
  // second later as if the button had been pressed. When that does not log the user in, the
  // login form replaces the start screen, with the reason in the message popup.
  void ReadRemembered();
  // At start and after every accepted login: stores the current login when remembering;
  // otherwise tells the scene, half a second later, that no login follows by itself.
  void StoreRemembered();
  // The remember toggle changed.
  void StoreRememberChoice();
  // Checks the form and sends the login; false when nothing was sent (the form or the
  // message popup says why). `watch` goes with the request's callback, so it is released
  // when the request ends, answered or not.
  bool Submit(std::shared_ptr<const void> watch = {});
  void TakeAnswer(const std::string& message);
  void Relogin();
  void TakeReloginAnswer(const std::string& message);
  void PasswordChanged(const std::string& newPassword);
  // Stores the password in the background; a failure is logged when the store answers.
  void RememberPassword(std::string password);
  // Forgets the remembered login and the logged-in user, and starts the app's screens anew
  // on the login form.
  void LogOut();

 private:
  bool Remembering() const;
  double Now() const;
  // Decodes a login answer into the shell's _LoginResponse; false (said) when it cannot be used.
  bool TakeLoginAnswer(const std::string& message);
  // The automatic login did not log the user in: the login form, with `message` unless it
  // is empty (the reason is then on screen already).
  void GiveUpAutoLogin(const std::string& message);
  // Routines run on the shell's object. Their frames point at this form, a member of the
  // shell: they end with the shell's object and never resume after it.
  platform::Routine AutoLogin();
  platform::Routine StorePassword(std::string password);
  platform::Routine ForgetPassword();
  platform::Routine SendNoRemember();
  platform::Routine RestartLoggedOut();

  UIManager& shell_;  // the owner; this form is its member and lives exactly as long
};

}  // namespace app

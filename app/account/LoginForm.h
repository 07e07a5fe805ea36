#pragma once
// The login form behind the shell: the checks and the login with its answer, remember-me
// with the automatic login at start, and the silent re-login that refreshes the profile.
// It works on the form controls and login data that the scene and the other controllers
// find on UIManager, which owns it and forwards the methods the scene binds to it.
#include <string>

#include "platform/engine/Routine.h"

namespace app {

class UIManager;

class LoginForm {
 public:
  explicit LoginForm(UIManager& shell) : shell_(shell) {}
  LoginForm(const LoginForm&) = delete;
  LoginForm& operator=(const LoginForm&) = delete;

  // At start: fills the form from the remembered login and, when remembering, logs in a
  // second later as if the button had been pressed.
  void ReadRemembered();
  // At start and after every accepted login: stores the current login when remembering;
  // otherwise tells the scene, half a second later, that no login follows by itself.
  void StoreRemembered();
  // The remember toggle changed.
  void StoreRememberChoice();
  void Submit();
  void TakeAnswer(const std::string& message);
  void Relogin();
  void TakeReloginAnswer(const std::string& message);
  void PasswordChanged(const std::string& newPassword);
  // Stores the password in the background; a failure is logged when the store answers.
  void RememberPassword(std::string password);

 private:
  bool Remembering() const;
  // Decodes a login answer into the shell's _LoginResponse; false (said) when it cannot be used.
  bool TakeLoginAnswer(const std::string& message);
  // Routines run on the shell's object. Their frames point at this form, a member of the
  // shell: they end with the shell's object and never resume after it.
  platform::Routine AutoLogin();
  platform::Routine StorePassword(std::string password);
  platform::Routine SendNoRemember();

  UIManager& shell_;  // the owner; this form is its member and lives exactly as long
};

}  // namespace app

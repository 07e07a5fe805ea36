#pragma once
// The demo user's login through the app's login form, as a person fills it in: the e-mail
// address and the password typed, the "remember me" toggle set, the login button pressed.
#include <string>

#include "app/SceneNames.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Toggle.h"
#include "server/core/DemoAccount.h"

namespace testsupport {

// The login screen's object `name`, or nullptr.
inline platform::GameObject* LoginFormPart(platform::Engine& engine, const char* name) {
  return engine.Find(app::names::ScreenPath(app::names::screen::kLogin) + "/" + name);
}

// Fills in the form on the shown login screen and presses its button. False when a part of
// the form is missing or the button did not take the press.
inline bool TypeDemoLogin(platform::Engine& engine, bool remember = false) {
  namespace login = app::names::login;
  auto* email = LoginFormPart(engine, login::kEmail);
  auto* password = LoginFormPart(engine, login::kPassword);
  auto* keep = LoginFormPart(engine, login::kRemember);
  auto* button = LoginFormPart(engine, login::kLoginButton);
  if (!email || !password || !keep || !button) return false;
  auto* emailField = email->GetComponent<platform::ui::InputField>();
  auto* passwordField = password->GetComponent<platform::ui::InputField>();
  auto* toggle = keep->GetComponent<platform::ui::Toggle>();
  auto* press = button->GetComponent<platform::ui::Button>();
  if (!emailField || !passwordField || !toggle || !press) return false;
  emailField->SetText(server::kDemoEmail);
  passwordField->SetText(server::kDemoPassword);
  toggle->SetIsOn(remember);
  return press->Press();
}

}  // namespace testsupport

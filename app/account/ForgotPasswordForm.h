#pragma once
// The forgot-password panel behind the shell: asks the backend to send a new password to
// the address typed and shows its answer. It works on the control that the scene sets on
// UIManager, which owns it and forwards the methods the scene binds to it.
#include <string>

namespace app {

class UIManager;

class ForgotPasswordForm {
 public:
  explicit ForgotPasswordForm(UIManager& shell) : shell_(shell) {}
  ForgotPasswordForm(const ForgotPasswordForm&) = delete;
  ForgotPasswordForm& operator=(const ForgotPasswordForm&) = delete;

  void Submit();
  void TakeAnswer(const std::string& message);

 private:
  UIManager& shell_;  // the owner; this form is its member and lives exactly as long
};

}  // namespace app

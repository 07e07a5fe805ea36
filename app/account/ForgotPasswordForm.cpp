/*
 * Sends the typed address to the backend and shows the message of its answer in the shell's
 * message box. The request's callback is bound to UIManager::ForgetPassResponse, which hands the
 * answer on to TakeAnswer.
 */
#include "app/account/ForgotPasswordForm.h"

#include "app/account/FormChecks.h"
#include "app/account/UIManager.h"
#include "app/backend/APIManager.h"
#include "app/backend/DecodeAnswer.h"
#include "platform/ui/ControlValues.h"

namespace app {

void ForgotPasswordForm::Submit() {
  if (!RequireText(shell_._ForgetPassInput)) return;
  APIManager::Instance().OnForgetPasswordclick(platform::ui::TextOf(shell_._ForgetPassInput),
                                               BindText(&shell_, &UIManager::ForgetPassResponse));
}

void ForgotPasswordForm::TakeAnswer(const std::string& message) {
  // Shown whatever the answer's status.
  auto decoded = DecodeAnswer<ForgetPassResponse>(message, "forgot password response");
  // Without a decoded answer there is no message to show.
  if (!decoded) return;
  shell_.ShowInternetPop(decoded->message);
}

}  // namespace app

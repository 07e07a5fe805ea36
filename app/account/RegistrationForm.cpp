/*
 * Carries a new user through three registration steps to a logged-in session. The first two steps
 * check the controls held by the shell and, when these pass, send the navigation event that opens
 * the next step. Nothing reaches the backend before the third, which reads the fields of all steps
 * again from the controls, so they must keep their values until then. The answer comes back
 * through the shell to TakeAnswer, which makes the new user the current one.
 */
#include "app/account/RegistrationForm.h"

#include "app/SceneNames.h"
#include "app/account/FormChecks.h"
#include "app/account/GalaryManager.h"
#include "app/account/UIManager.h"
#include "app/backend/APIManager.h"
#include "app/backend/DecodeAnswer.h"
#include "platform/engine/Debug.h"
#include "platform/engine/NumberText.h"
#include "platform/nav/Navigation.h"
#include "platform/ui/ControlValues.h"

namespace app {

using platform::Debug;
using platform::nav::Navigation;
using platform::ui::SelectedTextOf;
using platform::ui::TextOf;

void RegistrationForm::FillYears() {
  platform::ui::Dropdown* years = shell_._Year.Get();
  if (!years) return;
  const int now = shell_.gameObject().engine().clock().LocalNow().year;
  std::vector<std::string> texts;
  // Both ends are included: in 2024 the list runs from 2024 down to 1874, 151 entries.
  for (int y = now; y >= now - 150; --y) texts.push_back(platform::IntText(y));
  years->AddOptions(texts);
}

void RegistrationForm::StepOne() {
  // Every empty field turns red, not only the first.
  bool complete = RequireText(shell_._Name);
  // RequireText stands left of && so that it runs even when an earlier field was empty; the other
  // way round, its placeholder would stay uncoloured.
  complete = RequireText(shell_._Surname) && complete;
  complete = RequireText(shell_._emailID) && complete;
  complete = RequireText(shell_._ConfirmPassword) && complete;
  if (complete) Navigation::Send(names::event::kRegisterTwo);
}

void RegistrationForm::StepTwo() {
  const bool hasNumber = RequireText(shell_._mobilenumber);
  // Index 0 counts as no choice, so each list needs a prompt of its own as first entry; without
  // one, FillYears would put the current year there and it would be refused.
  auto unchosen = [](const platform::Weak<platform::ui::Dropdown>& d) { return !d || d->value() == 0; };
  if (unchosen(shell_._Month) || unchosen(shell_._Date) || unchosen(shell_._Year)) {
    shell_.ShowInternetPop("Please Enter Your Birthdate");
    return;
  }
  if (hasNumber) Navigation::Send(names::event::kRegisterThree);
}

void RegistrationForm::StepThree() {
  if (!shell_._termCondition || !shell_._termCondition->isOn()) {
    shell_.ShowInternetPop("Please accept Term & Condition");
    return;
  }
  if (!LocationSwitchedOn()) {
    shell_.ShowInternetPop(UIManager::kEnableLocation);
    return;
  }
  // Joins the texts shown, not the indices: 7, 3 and 1990 give "7-3-1990".
  const std::string birthdate =
      SelectedTextOf(shell_._Date) + "-" + SelectedTextOf(shell_._Month) + "-" + SelectedTextOf(shell_._Year);
  APIManager::Instance().OnRegisterButtonClick(
      TextOf(shell_._Name), TextOf(shell_._Surname), birthdate, SelectedTextOf(shell_._Gender),
      TextOf(shell_._mobilenumber), TextOf(shell_._emailID), TextOf(shell_._ConfirmPassword),
      GalaryManager::Instance()._bytes, TextOf(shell_._Address), TextOf(shell_._Profession),
      SelectedTextOf(shell_._Relationship), BindText(&shell_, &UIManager::RegisterApiResponse));
}

void RegistrationForm::TakeAnswer(const std::string& message) {
  auto decoded = DecodeAccepted<RegisterResponse>(message, "register response", &shell_);
  if (!decoded) return;
  if (decoded->data.empty()) {
    Debug::LogError("register response holds no user");
    return;
  }
  shell_.UserHistoryData = Fulluserdata(decoded->data.front(), 0, "0", 0, 0, 0, 0);
  Navigation::Send(names::event::kLoginSuccess);
  // Relogin sends these two later to refresh the profile.
  shell_.ReloadLoginID = TextOf(shell_._emailID);
  shell_.ReloadPassword = TextOf(shell_._ConfirmPassword);
}

}  // namespace app

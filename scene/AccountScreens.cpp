#include "scene/AccountScreens.h"

#include "app/account/GalaryManager.h"
#include "app/account/UIManager.h"
#include "platform/nav/Navigation.h"

namespace scene {

using platform::Weak;
using platform::ui::InputField;

namespace {
std::vector<std::string> Numbered(const std::string& title, int count) {
  std::vector<std::string> out{title};
  for (int i = 1; i <= count; ++i) out.push_back((i < 10 ? "0" : "") + std::to_string(i));
  return out;
}

}  // namespace

std::vector<std::string> DayOptions() { return Numbered("Day", 31); }
std::vector<std::string> MonthOptions() { return Numbered("Month", 12); }
std::vector<std::string> GenderOptions() { return {"Male", "Female", "Other"}; }
std::vector<std::string> RelationshipOptions() { return {"Single", "Married", "Other"}; }

AccountScreens BuildAccountScreens(Engine& e, Transform* screens, app::UIManager& ui, app::GalaryManager& gallery) {
  AccountScreens s;
  s.splash = MakeNode(e, screens, names::screen::kSplash);
  MakeText(e, &s.splash->transform(), "Title", "Waymark");

  // Login.
  s.login = MakeNode(e, screens, names::screen::kLogin);
  s.login->SetActive(false);
  Transform* login = &s.login->transform();
  ui._LoginID = MakeInput(e, login, "Email", "E-mail address", InputField::ContentType::Email);
  ui._password = MakeInput(e, login, "Password", "Password", InputField::ContentType::Password);
  ui._RememberToggle = MakeToggle(e, login, "Remember", false);
  ui._RememberToggle->onValueChanged.AddListener([target = Weak<app::UIManager>(&ui)](bool) {
    if (auto* u = target.Get()) u->SetRememberMethod();
  });
  platform::ui::Button* loginButton = MakeButton(e, login, "LoginButton", "Log in");
  loginButton->isDefault = true;  // Enter in the form logs in
  OnClick(loginButton, &ui, [](app::UIManager& u) { u.OnLoginButtonCLick(); });
  OnClick(MakeButton(e, login, "ForgotButton", "Forgot password?"), &ui,
          [](app::UIManager& u) { u.Setforgetpassword(true); });
  MakeButton(e, login, "RegisterButton", "Create an account")->onClick.AddListener([] {
    platform::nav::Navigation::Send(names::event::kOpenRegister);
  });

  // Forgot password: a panel over the login form.
  s.forgot = MakeNode(e, login, "ForgotPassword");
  s.forgot->SetActive(false);
  ui._forgetpassword = s.forgot;
  ui._ForgetPassInput = MakeInput(e, &s.forgot->transform(), "Email", "E-mail address", InputField::ContentType::Email);
  platform::ui::Button* send = MakeButton(e, &s.forgot->transform(), "SendButton", "Send");
  send->isDefault = true;
  OnClick(send, &ui, [](app::UIManager& u) { u.OnForgetPassClick(); });
  OnClick(MakeButton(e, &s.forgot->transform(), "CloseButton", "Close"), &ui,
          [](app::UIManager& u) { u.Setforgetpassword(false); });

  // Registration, step 1.
  s.register1 = MakeNode(e, screens, names::screen::kRegister1);
  s.register1->SetActive(false);
  Transform* r1 = &s.register1->transform();
  ui._Name = MakeInput(e, r1, "Name", "First name");
  ui._Surname = MakeInput(e, r1, "Surname", "Surname");
  ui._emailID = MakeInput(e, r1, "Email", "E-mail address", InputField::ContentType::Email);
  ui._ConfirmPassword = MakeInput(e, r1, "Password", "Password", InputField::ContentType::Password);
  platform::ui::Button* next1 = MakeButton(e, r1, "NextButton", "Next");
  next1->isDefault = true;
  OnClick(next1, &ui, [](app::UIManager& u) { u.OnRegisterOneClick(); });

  // Step 2.
  s.register2 = MakeNode(e, screens, names::screen::kRegister2);
  s.register2->SetActive(false);
  Transform* r2 = &s.register2->transform();
  ui._mobilenumber = MakeInput(e, r2, "Mobile", "Mobile number", InputField::ContentType::Integer);
  ui._Date = MakeDropdown(e, r2, "Day", DayOptions());
  ui._Month = MakeDropdown(e, r2, "Month", MonthOptions());
  ui._Year = MakeDropdown(e, r2, "Year", {"Year"});  // the years are added at start
  platform::ui::Button* next2 = MakeButton(e, r2, "NextButton", "Next");
  next2->isDefault = true;
  OnClick(next2, &ui, [](app::UIManager& u) { u.OnRegisterTwoClick(); });

  // Step 3.
  s.register3 = MakeNode(e, screens, names::screen::kRegister3);
  s.register3->SetActive(false);
  Transform* r3 = &s.register3->transform();
  ui._Gender = MakeDropdown(e, r3, "Gender", GenderOptions());
  ui._Relationship = MakeDropdown(e, r3, "Relationship", RelationshipOptions());
  ui._Address = MakeInput(e, r3, "Address", "Address");
  ui._Profession = MakeInput(e, r3, "Profession", "Profession");
  ui._termCondition = MakeToggle(e, r3, "Terms", false);
  OnClick(MakeButton(e, r3, "TermsButton", "Terms of use"), &ui,
          [](app::UIManager& u) { u.ShowTermAndConditionPopup(); });
  gallery._Image = MakeImage(e, r3, "Photo");
  MakeButton(e, r3, "PhotoButton", "Add a photo")->onClick.AddListener([g = Weak<app::GalaryManager>(&gallery)] {
    if (auto* m = g.Get()) m->PickImage(512);
  });
  platform::ui::Button* registerButton = MakeButton(e, r3, "RegisterButton", "Register");
  registerButton->isDefault = true;
  OnClick(registerButton, &ui, [](app::UIManager& u) { u.OnRegisterThreeClick(); });
  return s;
}

}  // namespace scene

/*
 * Builds the splash, login, forgot-password and registration nodes in code and ties their controls
 * to the two managers passed in. Each control is made first and stored in a manager's field, then
 * placed, and its listener calls back into that manager, so the build decides layout and wiring
 * while the managers decide what a press does. Going forward is left to UIManager or a navigation
 * event; the steps' Back buttons switch the nodes themselves. Only the splash is left active, so
 * whatever runs the flow has to activate the others.
 */
#include "scene/AccountScreens.h"

#include "app/account/GalaryManager.h"
#include "app/account/UIManager.h"
#include "platform/nav/Navigation.h"

namespace scene {

using platform::Weak;
using platform::ui::Button;
using platform::ui::InputField;
using platform::ui::Text;
namespace theme = platform::render::theme;

namespace {
constexpr float kField = 56;     // a field's height: a touch target on the 8-unit grid
constexpr float kFormTop = 160;  // where a registration step's fields start
// Side of the photo preview; the button beside it takes its left edge, width and vertical centring
// from this too.
constexpr float kPhoto = 120;
// A registration row: the field's label, the field under it and room for its message.
constexpr float kLabelHeight = 20;
constexpr float kMessageHeight = 18;
// 20 + 4 + 56 + 4 + 18 = 102 units, plus the gap to the next row. FormRow places its three parts
// with the same offsets, so a change to one sum has to be made in the other or rows will overlap.
constexpr float kFormRow = kLabelHeight + 4 + kField + 4 + kMessageHeight + theme::kGap;

// A registration step's title with "n of 3" under it, and Back to where the user came from:
// the step before, or the login form from the first step. Moving within the form keeps what
// was typed, as each step is only hidden.
void StepHeader(Engine& e, GameObject& screen, int step, GameObject* previous) {
  // `previous` must already exist when the header is built, which is why the screens are created
  // in the order the user meets them.
  PlaceFill(screen);
  Text* title = MakeText(e, &screen.transform(), "Title", "Create an account");
  title->fontSize = theme::kTitle;
  PlaceRow(title, 80, 40);
  Text* indicator = MakeText(e, &screen.transform(), "Step", std::to_string(step) + " of 3");
  indicator->fontSize = theme::kLabel;
  indicator->color = theme::ToColor(theme::kMuted);
  PlaceRow(indicator, 120, 24);
  Button* back = MakeTextButton(e, &screen.transform(), "BackButton", "Back");
  PlaceFromTop(back, 8, theme::kEdgeClear, 96, theme::kTouch);
  // The listener holds weak handles, since it can outlive either node. If one of the two is gone
  // it does nothing, rather than hiding this step with no other screen to show.
  back->onClick.AddListener([self = Weak<GameObject>(&screen), to = Weak<GameObject>(previous)] {
    GameObject* here = self.Get();
    GameObject* there = to.Get();
    if (!here || !there) return;
    here->SetActive(false);
    there->SetActive(true);
  });
}

// One labelled row of a step's form, `row` rows below its top; a field the step refuses
// empty gets `message` under it.
void FormRow(Engine& e, GameObject& screen, int row, platform::Component* control, const std::string& label,
             const std::string& message = "") {
  // Row 0 starts at 160 and row 1 at 262 plus the gap. Within a row the label sits at the top, the
  // field 24 below it and the message 84 below it.
  const float top = kFormTop + static_cast<float>(row) * kFormRow;
  // Label and message nodes take their names from the control, so "Email" gives "EmailLabel" and
  // "EmailMessage". The control must therefore be created, with its final name, before its row.
  const std::string name = control->gameObject().name();
  PlaceRow(MakeFieldLabel(e, &screen.transform(), name + "Label", label), top, kLabelHeight);
  PlaceRow(control, top + kLabelHeight + 4, kField);
  // Dropdowns fail the cast and optional fields pass no message; both get no message node, but the
  // row keeps its full height, so the rows below stay on the same spacing.
  if (auto* field = dynamic_cast<InputField*>(control); field && !message.empty())
    PlaceRow(MakeFieldMessage(e, &screen.transform(), name + "Message", field, message)->label.Get(),
             top + kLabelHeight + 4 + kField + 4, kMessageHeight);
}

// A step's main action at the bottom of the screen.
void PlaceNext(Button* button) {
  PlaceFromBottom(button, theme::kMargin, theme::kEdgeClear + theme::kGap, theme::kCanvasWidth - 2 * theme::kMargin,
                  theme::kButtonHeight);
}

// The title takes index 0, so an entry's index equals its number: Numbered("Day", 31) has 32
// entries, with "09" at 9 and "10" at 10. The zero padding is part of the text that the birth date
// is matched by.
std::vector<std::string> Numbered(const std::string& title, int count) {
  std::vector<std::string> out{title};
  for (int i = 1; i <= count; ++i) out.push_back((i < 10 ? "0" : "") + std::to_string(i));
  return out;
}

}  // namespace

std::vector<std::string> DayOptions() { return Numbered("Day", 31); }
std::vector<std::string> MonthOptions() { return Numbered("Month", 12); }
// The first entry is the answer of a user who chose none, so nothing is preset for them.
std::vector<std::string> GenderOptions() { return {"Prefer not to say", "Female", "Male", "Other"}; }
std::vector<std::string> RelationshipOptions() { return {"Prefer not to say", "Single", "Married", "Other"}; }

// `ui` and `gallery` are filled in as the build goes, and rows read the controls back through
// those fields, so each assignment has to come before the FormRow or PlaceRow that uses it.
AccountScreens BuildAccountScreens(Engine& e, Transform* screens, app::UIManager& ui, app::GalaryManager& gallery) {
  AccountScreens s;
  s.splash = MakeNode(e, screens, names::screen::kSplash);
  PlaceFill(*s.splash);
  Text* splashTitle = MakeText(e, &s.splash->transform(), "Title", "Waymark");
  splashTitle->fontSize = theme::kTitle;
  PlaceRow(splashTitle, 288, 48);

  // Login.
  s.login = MakeNode(e, screens, names::screen::kLogin);
  s.login->SetActive(false);
  Transform* login = &s.login->transform();
  PlaceFill(*s.login);
  // The name and tagline in the top third, then one column of the form on the 8-unit grid.
  Text* title = MakeText(e, login, "Title", "Waymark");
  title->fontSize = theme::kTitle;
  PlaceRow(title, 200, 48);
  Text* tagline = MakeText(e, login, "Tagline", "Check in where you are, collect as you go.");
  tagline->fontSize = theme::kLabel;
  tagline->color = theme::ToColor(theme::kMuted);
  PlaceRow(tagline, 248, 24);
  ui._LoginID = MakeInput(e, login, "Email", "E-mail address", InputField::ContentType::Email);
  PlaceRow(ui._LoginID.Get(), 320, kField);
  ui._password = MakeInput(e, login, "Password", "Password", InputField::ContentType::Password);
  PlaceRow(ui._password.Get(), 320 + kField + theme::kGap, kField);
  ui._RememberToggle = MakeToggle(e, login, "Remember", false);
  MakeText(e, &ui._RememberToggle->transform(), "Label", "Remember me")->fontSize = theme::kLabel;
  PlaceRow(ui._RememberToggle.Get(), 448, theme::kTouch);
  // The toggle's new value is ignored here; SetRememberMethod is called on every change, on and
  // off alike.
  ui._RememberToggle->onValueChanged.AddListener([target = Weak<app::UIManager>(&ui)](bool) {
    if (auto* u = target.Get()) u->SetRememberMethod();
  });
  Button* loginButton = MakeButton(e, login, "LoginButton", "Log in");
  PlaceRow(loginButton, 512, theme::kButtonHeight);
  loginButton->isDefault = true;  // Enter in the form logs in
  OnClick(loginButton, &ui, [](app::UIManager& u) { u.OnLoginButtonCLick(); });
  Button* forgotButton = MakeTextButton(e, login, "ForgotButton", "Forgot password?");
  PlaceRow(forgotButton, 576, theme::kTouch);
  OnClick(forgotButton, &ui, [](app::UIManager& u) { u.Setforgetpassword(true); });
  Button* registerButton = MakeSecondaryButton(e, login, "RegisterButton", "Create an account");
  PlaceRow(registerButton, 648, theme::kButtonHeight);
  // Sends an event instead of activating step 1 directly, so this button needs neither the
  // register node, which is not built yet, nor the controller.
  registerButton->onClick.AddListener([] { platform::nav::Navigation::Send(names::event::kOpenRegister); });

  // Forgot password: a card over the login form.
  s.forgot = MakeNode(e, login, "ForgotPassword");
  // The panel is a child of the login node, so it can only be seen while login is active, and it
  // has its own active flag on top of that.
  s.forgot->SetActive(false);
  s.forgot->AddComponent<platform::ui::Image>()->color = theme::ToColor(theme::kSurface);
  // The height adds up the contents: margin, field, margin, Send button, gap, Close at field
  // height, margin. Adding a control to the card means extending this sum.
  PlaceRow(*s.forgot, 300, 3 * theme::kMargin + 2 * kField + theme::kButtonHeight + theme::kGap);
  ui._forgetpassword = s.forgot;
  Transform* forgot = &s.forgot->transform();
  ui._ForgetPassInput = MakeInput(e, forgot, "Email", "E-mail address", InputField::ContentType::Email);
  PlaceRow(ui._ForgetPassInput.Get(), theme::kMargin, kField);
  Button* send = MakeButton(e, forgot, "SendButton", "Send");
  PlaceRow(send, 2 * theme::kMargin + kField, theme::kButtonHeight);
  send->isDefault = true;
  OnClick(send, &ui, [](app::UIManager& u) { u.OnForgetPassClick(); });
  Button* close = MakeTextButton(e, forgot, "CloseButton", "Close");
  PlaceRow(close, 2 * theme::kMargin + kField + theme::kButtonHeight + theme::kGap, kField);
  close->isCancel = true;  // Escape closes the panel
  OnClick(close, &ui, [](app::UIManager& u) { u.Setforgetpassword(false); });

  // Registration, step 1.
  s.register1 = MakeNode(e, screens, names::screen::kRegister1);
  s.register1->SetActive(false);
  Transform* r1 = &s.register1->transform();
  // Back from the first step leaves the form for login, so login is passed as the previous screen.
  StepHeader(e, *s.register1, 1, s.login);
  ui._Name = MakeInput(e, r1, "Name", "First name");
  ui._Surname = MakeInput(e, r1, "Surname", "Surname");
  ui._emailID = MakeInput(e, r1, "Email", "name@example.com", InputField::ContentType::Email);
  // This is the registration password, the only one the form asks for; `_password` belongs to the
  // login form.
  ui._ConfirmPassword = MakeInput(e, r1, "Password", "Password", InputField::ContentType::Password);
  FormRow(e, *s.register1, 0, ui._Name.Get(), "First name", "Enter your first name");
  FormRow(e, *s.register1, 1, ui._Surname.Get(), "Surname", "Enter your surname");
  FormRow(e, *s.register1, 2, ui._emailID.Get(), "E-mail address", "Enter your e-mail address");
  FormRow(e, *s.register1, 3, ui._ConfirmPassword.Get(), "Password", "Choose a password");
  Button* next1 = MakeButton(e, r1, "NextButton", "Next");
  PlaceNext(next1);
  next1->isDefault = true;
  // The listener only reports the press. Nothing here checks the fields or shows step 2.
  OnClick(next1, &ui, [](app::UIManager& u) { u.OnRegisterOneClick(); });

  // Step 2.
  s.register2 = MakeNode(e, screens, names::screen::kRegister2);
  s.register2->SetActive(false);
  Transform* r2 = &s.register2->transform();
  StepHeader(e, *s.register2, 2, s.register1);
  ui._mobilenumber = MakeInput(e, r2, "Mobile", "Mobile number", InputField::ContentType::Integer);
  ui._Date = MakeDropdown(e, r2, "Day", DayOptions());
  ui._Month = MakeDropdown(e, r2, "Month", MonthOptions());
  ui._Year = MakeDropdown(e, r2, "Year", {"Year"});  // the years are added at start
  FormRow(e, *s.register2, 0, ui._mobilenumber.Get(), "Mobile number", "Enter your mobile number");
  // The birth date in one row under its label.
  const float birthTop = kFormTop + kFormRow;
  // The date takes the form's second row, laid out by hand because FormRow places a single control
  // per row. It keeps the same label and field offsets.
  PlaceRow(MakeFieldLabel(e, r2, "BirthdateLabel", "Date of birth"), birthTop, kLabelHeight);
  int part = 0;
  for (platform::ui::Dropdown* d : {ui._Date.Get(), ui._Month.Get(), ui._Year.Get()}) {
    // `part` runs 0, 1, 2, putting day, month and year in three columns from left to right.
    const Column col = ColumnOf(part++, 3);
    PlaceFromTop(d, col.left, birthTop + kLabelHeight + 4, col.width, kField);
  }
  Button* next2 = MakeButton(e, r2, "NextButton", "Next");
  PlaceNext(next2);
  next2->isDefault = true;
  OnClick(next2, &ui, [](app::UIManager& u) { u.OnRegisterTwoClick(); });

  // Step 3.
  s.register3 = MakeNode(e, screens, names::screen::kRegister3);
  s.register3->SetActive(false);
  Transform* r3 = &s.register3->transform();
  StepHeader(e, *s.register3, 3, s.register2);
  ui._Gender = MakeDropdown(e, r3, "Gender", GenderOptions());
  ui._Relationship = MakeDropdown(e, r3, "Relationship", RelationshipOptions());
  ui._Address = MakeInput(e, r3, "Address", "Street, town");
  ui._Profession = MakeInput(e, r3, "Profession", "Profession");
  // No message is passed for the rows of this step, as none of these answers is required.
  FormRow(e, *s.register3, 0, ui._Gender.Get(), "Gender (optional)");
  FormRow(e, *s.register3, 1, ui._Relationship.Get(), "Relationship (optional)");
  FormRow(e, *s.register3, 2, ui._Address.Get(), "Address (optional)");
  FormRow(e, *s.register3, 3, ui._Profession.Get(), "Profession (optional)");
  const float termsTop = kFormTop + 4 * kFormRow;
  ui._termCondition = MakeToggle(e, r3, "Terms", false);
  MakeText(e, &ui._termCondition->transform(), "Label", "I accept the terms of use")->fontSize = theme::kLabel;
  // The width leaves room for three margins and the 160-unit link: one margin on the left, one
  // between the two, one on the right. The link's 160 below must match.
  PlaceFromTop(ui._termCondition.Get(), theme::kMargin, termsTop, theme::kCanvasWidth - 3 * theme::kMargin - 160,
               theme::kTouch);
  Button* terms = MakeTextButton(e, r3, "TermsButton", "Read the terms");
  PlaceFromTop(terms, theme::kCanvasWidth - theme::kMargin - 160, termsTop, 160, theme::kTouch);
  OnClick(terms, &ui, [](app::UIManager& u) { u.ShowTermAndConditionPopup(); });
  // The picked photo as a round preview beside its button.
  const float photoTop = termsTop + theme::kTouch + theme::kGap;
  gallery._Image = MakePhotoSlot(e, r3, "Photo", theme::kMargin, photoTop, kPhoto);
  Button* photo = MakeSecondaryButton(e, r3, "PhotoButton", "Add a photo");
  // Centres the button on the preview: (120 - 56) / 2 puts it 32 units below the photo's top.
  PlaceFromTop(photo, 2 * theme::kMargin + kPhoto, photoTop + (kPhoto - kField) / 2,
               theme::kCanvasWidth - 3 * theme::kMargin - kPhoto, kField);
  // Photo picking goes to the gallery manager, not UIManager, and is skipped if that manager no
  // longer exists.
  photo->onClick.AddListener([g = Weak<app::GalaryManager>(&gallery)] {
    if (auto* m = g.Get()) m->PickImage(512);
  });
  Button* registerButton3 = MakeButton(e, r3, "RegisterButton", "Register");
  PlaceNext(registerButton3);
  registerButton3->isDefault = true;
  OnClick(registerButton3, &ui, [](app::UIManager& u) { u.OnRegisterThreeClick(); });
  // The struct carries plain pointers and frees nothing; they are valid only as long as the nodes
  // themselves.
  return s;
}

}  // namespace scene

// The registration steps as a new user meets them: every field labelled, a message beside a
// field refused empty, nothing chosen for the user, and Back on each step that keeps what was
// typed.
#include <string>

#include "app/SceneNames.h"
#include "platform/nav/Navigation.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/InputField.h"
#include "tests/app/account/BootSceneFixture.h"

namespace {

// Walks through the three registration screens by typing into fields, clicking buttons and sending
// navigation events. SetUp leaves each test on the first step with nothing typed. Labels and
// fields are reached by path, so a test can also read a step that is not on screen. After an event
// is sent, a frame is run before the result is checked.
const std::string kR1 = app::names::ScreenPath(app::names::screen::kRegister1) + "/";
const std::string kR2 = app::names::ScreenPath(app::names::screen::kRegister2) + "/";
const std::string kR3 = app::names::ScreenPath(app::names::screen::kRegister3) + "/";

class RegistrationSteps : public accounttest::BootSceneOnly {
 protected:
  void SetUp() override {
    BootSceneOnly::SetUp();
    Advance(0.6);  // the login form, once no remembered login is found
    platform::nav::Navigation::Send(app::names::event::kOpenRegister);
    engine.Tick(1.0 / 30);
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test starts from the
    // wrong screen.
    ASSERT_TRUE(Shown(app::names::ScreenPath(app::names::screen::kRegister1)));
  }
  // A missing label records a failure and then reads as empty. A check that expects an empty
  // message therefore cannot pass just because the label is not there.
  std::string Text(const std::string& path) {
    auto* t = Get<platform::ui::Text>(path);
    EXPECT_NE(t, nullptr) << path;
    return t ? t->text : "";
  }
  // The path must name an existing input field, as the result is used without a check.
  void Type(const std::string& path, const std::string& text) { Get<platform::ui::InputField>(path)->SetText(text); }
};

TEST_F(RegistrationSteps, EveryFieldHasALabelAndARefusedOneSaysWhy) {
  for (const char* field : {"Name", "Surname", "Email", "Password"}) {
    EXPECT_FALSE(Text(kR1 + std::string(field) + "Label").empty()) << field;
    EXPECT_EQ(Text(kR1 + std::string(field) + "Message"), "") << "no message before the user goes on";
  }
  for (const char* field : {"MobileLabel", "BirthdateLabel"}) EXPECT_FALSE(Text(kR2 + std::string(field)).empty());
  for (const char* field : {"Gender", "Relationship", "Address", "Profession"})
    EXPECT_FALSE(Text(kR3 + std::string(field) + "Label").empty()) << field;

  // With only the name filled in, a single click shows both sides: no message beside the filled
  // field and one beside each of the three empty ones.
  Type(std::string(kR1) + "Name", "Ana");
  Click(std::string(kR1) + "NextButton");
  EXPECT_TRUE(Shown(app::names::ScreenPath(app::names::screen::kRegister1))) << "three fields are empty";
  EXPECT_EQ(Text(std::string(kR1) + "NameMessage"), "");
  EXPECT_EQ(Text(std::string(kR1) + "SurnameMessage"), "Enter your surname");
  EXPECT_EQ(Text(std::string(kR1) + "EmailMessage"), "Enter your e-mail address");
  EXPECT_EQ(Text(std::string(kR1) + "PasswordMessage"), "Choose a password");
  Type(std::string(kR1) + "Surname", "Lima");
  // The message is looked at one frame after the typing.
  engine.Tick(1.0 / 30);
  EXPECT_EQ(Text(std::string(kR1) + "SurnameMessage"), "") << "gone once the user types";
  // Typing clears the message of its own field and leaves the others standing.
  EXPECT_EQ(Text(std::string(kR1) + "EmailMessage"), "Enter your e-mail address");
}

TEST_F(RegistrationSteps, NothingIsChosenForTheUser) {
  for (const char* name : {"Gender", "Relationship"}) {
    // The choice is compared by its text and not by its index, so the order of the options may
    // change.
    auto* d = Get<platform::ui::Dropdown>(kR3 + std::string(name));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->options[static_cast<std::size_t>(d->value())].text, "Prefer not to say") << name;
  }
}

TEST_F(RegistrationSteps, BackReturnsToTheStepBeforeWithWhatWasTyped) {
  Type(std::string(kR1) + "Name", "Ana");
  Type(std::string(kR1) + "Surname", "Lima");
  Type(std::string(kR1) + "Email", "ana@waymark.test");
  Type(std::string(kR1) + "Password", "s3cret pass");
  // Each of the four fields is filled, since one left empty would hold the user on the first step.
  Click(std::string(kR1) + "NextButton");
  ASSERT_TRUE(Shown(app::names::ScreenPath(app::names::screen::kRegister2)));
  Type(std::string(kR2) + "Mobile", "0100");
  Click(std::string(kR2) + "BackButton");
  EXPECT_TRUE(Shown(app::names::ScreenPath(app::names::screen::kRegister1)));
  EXPECT_FALSE(Shown(app::names::ScreenPath(app::names::screen::kRegister2)));
  EXPECT_EQ(Get<platform::ui::InputField>(std::string(kR1) + "Name")->text(), "Ana");
  Click(std::string(kR1) + "BackButton");
  EXPECT_TRUE(Shown(app::names::ScreenPath(app::names::screen::kLogin)));
  EXPECT_FALSE(Shown(app::names::ScreenPath(app::names::screen::kRegister1)));

  // Forward again to the third step, and back from it.
  platform::nav::Navigation::Send(app::names::event::kOpenRegister);
  engine.Tick(1.0 / 30);
  // Nothing is typed again: the first step still holds its four values after the way back to the
  // login screen, or this click would not get past it.
  Click(std::string(kR1) + "NextButton");
  ASSERT_TRUE(Shown(app::names::ScreenPath(app::names::screen::kRegister2)));
  EXPECT_EQ(Get<platform::ui::InputField>(std::string(kR2) + "Mobile")->text(), "0100");
  // The event goes straight to the third step, so the second step's own way forward is not
  // exercised here.
  platform::nav::Navigation::Send(app::names::event::kRegisterThree);
  engine.Tick(1.0 / 30);
  ASSERT_TRUE(Shown(app::names::ScreenPath(app::names::screen::kRegister3)));
  Click(std::string(kR3) + "BackButton");
  EXPECT_TRUE(Shown(app::names::ScreenPath(app::names::screen::kRegister2)));
  EXPECT_FALSE(Shown(app::names::ScreenPath(app::names::screen::kRegister3)));
}

}  // namespace

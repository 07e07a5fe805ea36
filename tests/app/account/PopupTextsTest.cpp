// The popups that explain the app hold their text from the start: a title, then headings and
// paragraphs as labels of their own, shown by the controls that open them.
#include <string>

#include "app/SceneNames.h"
#include "platform/nav/Popup.h"
#include "platform/render/Theme.h"
#include "tests/app/account/BootSceneFixture.h"

namespace {

namespace names = app::names;
namespace theme = platform::render::theme;

// Checks the built boot scene through the paths of its objects: the labels inside each explaining
// popup, the buttons that open those popups and their Ok button, and the message of one dialogue.
// Label builds the path below a popup's Panel, so the tests depend on the names the scene gives
// its objects. The first test reads the labels without opening a popup; the other two go through
// the controls.
class PopupTexts : public accounttest::BootSceneOnly {
 protected:
  // A null result is an ordinary answer: the section loop ends on it, and the check of kInternet's
  // Title expects it.
  platform::ui::Text* Label(const std::string& popup, const std::string& name) {
    return Get<platform::ui::Text>(app::names::PopupsPath() + "/" + popup + "/Panel/" + name);
  }
};

TEST_F(PopupTexts, EachExplainingPopupHasATitleHeadingsAndParagraphs) {
  for (const char* popup : {names::popup::kHelp, names::popup::kRewardQR, names::popup::kRewardAR,
                            names::popup::kCantSeeReward, names::popup::kTermUse}) {
    SCOPED_TRACE(popup);
    platform::ui::Text* title = Label(popup, "Title");
    ASSERT_NE(title, nullptr);
    EXPECT_FALSE(title->text.empty());
    EXPECT_EQ(title->fontSize, theme::kTitle);
    int sections = 0;
    // Sections count from 1 without gaps: at sections 0 this asks for Heading1, and after the
    // increment Body1 is its partner. A gap in the numbering would end the loop early and leave
    // later headings unchecked.
    while (platform::ui::Text* heading = Label(popup, "Heading" + std::to_string(sections + 1))) {
      ++sections;
      EXPECT_FALSE(heading->text.empty());
      EXPECT_EQ(heading->fontSize, theme::kHeading);
      platform::ui::Text* body = Label(popup, "Body" + std::to_string(sections));
      ASSERT_NE(body, nullptr);
      EXPECT_GT(body->text.size(), 40u) << "a paragraph, not a word";
      EXPECT_EQ(body->fontSize, theme::kBody);
    }
    // A loop that found no heading would otherwise pass without having checked anything.
    EXPECT_GE(sections, 2);
    EXPECT_NE(engine.Find(app::names::PopupsPath() + "/" + popup + "/Panel/Ok"), nullptr) << "a way out";
  }
  // The privacy note says what is kept and how to remove it.
  std::string terms;
  // The paragraphs are joined up to the first missing number, so the two words may stand in
  // different ones.
  for (int i = 1; platform::ui::Text* body = Label(names::popup::kTermUse, "Body" + std::to_string(i)); ++i)
    terms += body->text;
  EXPECT_NE(terms.find("keyring"), std::string::npos);
  EXPECT_NE(terms.find("Delete"), std::string::npos);
  // A message popup keeps its one label for the text given when it is shown.
  EXPECT_NE(Label(names::popup::kInternet, "Message"), nullptr);
  EXPECT_EQ(Label(names::popup::kInternet, "Title"), nullptr);
}

TEST_F(PopupTexts, TheControlsThatOpenThemShowThemAndOkClosesThem) {
  const struct {
    std::string button;
    const char* popup;
  } cases[] = {{app::names::ScreenPath(app::names::screen::kMap) + "/HelpButton", names::popup::kHelp},
               {app::names::ScreenPath(app::names::screen::kMap) + "/RewardQRButton", names::popup::kRewardQR},
               {app::names::ScreenPath(app::names::screen::kMap) + "/RewardARButton", names::popup::kRewardAR},
               {app::names::ScreenPath(app::names::screen::kMap) + "/CantSeeButton", names::popup::kCantSeeReward},
               {app::names::ScreenPath(app::names::screen::kRegister3) + "/TermsButton", names::popup::kTermUse}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.popup);
    platform::GameObject* button = engine.Find(c.button);
    ASSERT_NE(button, nullptr);
    // The event is invoked on the button directly, as the test never brings the map or the third
    // registration step onto the screen.
    button->GetComponent<platform::ui::Button>()->onClick.Invoke();
    platform::nav::Popup* popup = platform::nav::Popup::Find(c.popup);
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->IsShown());
    // This needs each parent to be active as well, so it fails if the popup counts as shown while
    // its label stays hidden.
    EXPECT_TRUE(Label(c.popup, "Title")->gameObject().activeInHierarchy());
    engine.Find(app::names::PopupsPath() + "/" + c.popup + "/Panel/Ok")->GetComponent<platform::ui::Button>()->Press();
    EXPECT_FALSE(popup->IsShown());
  }
}

TEST_F(PopupTexts, ClosingCheckInPinsSaysWhatItDid) {
  Click(app::names::ScreenPath(app::names::screen::kMap) + "/CloseCheckInsButton");
  platform::nav::Popup* dialogue = platform::nav::Popup::Find(names::popup::kDialogue);
  ASSERT_NE(dialogue, nullptr);
  ASSERT_TRUE(dialogue->IsShown());
  EXPECT_EQ(dialogue->labels().front(), "No check-in pins are on the map to close.");
}

}  // namespace

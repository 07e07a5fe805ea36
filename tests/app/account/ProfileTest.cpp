// The profile screen against the reference server: the silent re-login that refreshes it,
// the totals and the check-in count, the edit with a photo, the password change and the
// birth-date popup.
#include <cstring>
#include <fstream>

#include "AccountFixture.h"
#include "app/SceneNames.h"
#include "app/account/GalaryManager.h"
#include "app/account/Userdata.h"
#include "app/backend/APIManager.h"
#include "platform/engine/ImageCodec.h"
#include "platform/engine/NumberText.h"
#include "platform/gallery/Gallery.h"
#include "server/core/DemoAccount.h"
#include "server/storage/Database.h"
#include "tests/server/DemoData.h"
#include "tests/support/TestImages.h"

namespace accounttest {

namespace {
// Drives the profile screen through its own controls and checks labels, log lines, stored
// credentials and the app's managers afterwards. Each test logs in as the demo user and opens the
// profile, which logs in again silently and then asks for the check-in list. OpenProfile clears
// the log first, so log checks after it see that refresh and what follows. A saved edit reaches
// the labels only at the next refresh, which is why tests close and reopen the profile.
const std::string kProfile = app::names::ScreenPath(app::names::screen::kProfile) + "/";
const std::string kBirth = app::names::PopupPath(app::names::popup::kBirthdate) + "/Panel/";
}  // namespace

// An ASSERT inside these helpers returns from the helper only. The calling test records the
// failure and goes on with its next line.
class ProfileScreen : public AppAgainstServer {
 public:
  // Shows the profile and waits for both requests of the refresh to be answered.
  void OpenProfile() {
    // Cleared before the event goes out, or the answer line of an earlier opening would end the
    // wait below at once.
    log.Clear();
    platform::nav::Navigation::Send(app::names::event::kOpenProfile);
    // The wait also ends when the Internet popup reports a failure, so a return from here does not
    // prove success. Tests that depend on it check the popup or the labels themselves.
    ASSERT_TRUE(RunUntil([&] { return log.Contains("Check In Response: ") || Internet().IsShown(); }));
  }
  void CloseProfile() { platform::nav::Navigation::Send(app::names::event::kCloseProfile); }
  // Changes the password through the profile's form and waits for the acceptance.
  void ChangePassword(const std::string& from, const std::string& to) {
    const std::string form = std::string(kProfile) + "Password/";
    Type(form + "Old", from);
    Type(form + "New", to);
    Type(form + "Confirm", to);
    // Acceptance is announced on this same popup. One still open from before would end the wait
    // below before the server had answered.
    Internet().Hide();
    Press(form + "ChangeButton");
    ASSERT_TRUE(RunUntil([&] { return Internet().IsShown() || Dialogue().IsShown(); }));
    // A refusal or a mismatch shows the dialogue, an accepted change shows the Internet popup.
    ASSERT_FALSE(Dialogue().IsShown()) << Dialogue().labels().front();
    // Left open, it would look like a failed refresh to the next OpenProfile.
    Internet().Hide();
  }
  std::string Label(const std::string& name) { return At<platform::ui::Text>(kProfile + name).text; }
  // Compares whole lines, so a line that merely contains the text is not counted.
  int Count(const std::string& line) {
    const auto lines = log.Lines();
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
  }
  platform::nav::Popup& Dialogue() { return *platform::nav::Popup::Find(app::names::popup::kDialogue); }
};

TEST_F(ProfileScreen, RefreshLogsInSilentlyAndShowsTheUser) {
  LogInAsDemo();
  // One check-in by QR at a demo place, so the count has something to show.
  server::Database db;
  // Opens the file the running server uses, so the QR text and the position below are the ones the
  // server knows for this place.
  ASSERT_TRUE(db.Open(server->Options().dbPath));
  const auto museum = server::testing::ReadDemoPlace(db, "Egyptian Museum");
  ASSERT_FALSE(museum.qr.empty());
  bool checkedIn = false;
  // The two empty strings are the place id and the Google place id, so the QR text alone names the
  // place. The position sent is the place's own, written with five decimals.
  app::APIManager::Instance().OnCheckin(museum.qr, app::UIManager::Instance().UserHistoryData._data.id, "", "",
                                        platform::FixedText(museum.lat, 5).value(),
                                        platform::FixedText(museum.lng, 5).value(), "100", "2026-12-22", "10:00:00",
                                        [&](const std::string&) { checkedIn = true; });
  // Any answer sets the flag, a refusal too. That the check-in was accepted shows later, in the
  // coins and in the count of 1.
  ASSERT_TRUE(RunUntil([&] { return checkedIn; }));

  OpenProfile();
  EXPECT_TRUE(log.HasLine("set..................................."));
  EXPECT_TRUE(log.HasLine(std::string("reload data") + server::kDemoEmail));
  // The log was cleared in OpenProfile, so the login made by LogInAsDemo is not in this count.
  EXPECT_EQ(Count("Login API POST form request (url-encoded)"), 1) << "the silent re-login";
  EXPECT_EQ(Label("TestId"), server::kDemoEmail);
  // One asterisk stands for each character of the password.
  EXPECT_EQ(Label("TestPassword"), std::string(std::strlen(server::kDemoPassword), '*'));
  // Even masked, the password label would tell its length: it is never on screen, and the
  // name shows once.
  EXPECT_FALSE(At<platform::ui::Text>(std::string(kProfile) + "TestPassword").gameObject().activeInHierarchy());
  EXPECT_FALSE(At<platform::ui::Text>(std::string(kProfile) + "Username").gameObject().activeInHierarchy());
  EXPECT_TRUE(At<platform::ui::Text>(std::string(kProfile) + "Fullname").gameObject().activeInHierarchy());
  // Every figure shown has its caption beside it; the copies of the same figure are hidden.
  for (const char* figure : {"Coins", "CheckIns", "UsedCategories", "Categories", "UsedCollectibles", "Collectibles"}) {
    EXPECT_TRUE(At<platform::ui::Text>(kProfile + std::string(figure)).gameObject().activeInHierarchy()) << figure;
    EXPECT_FALSE(Label(std::string(figure) + "Caption").empty()) << figure;
  }
  for (const char* copy : {"TotalCoins", "CheckInCategories"})
    EXPECT_FALSE(At<platform::ui::Text>(kProfile + std::string(copy)).gameObject().activeInHierarchy()) << copy;
  // A reference to the manager's live data, so the label checks compare with what the refresh has
  // just stored.
  const auto& user = app::UIManager::Instance().UserHistoryData;
  EXPECT_EQ(Label("Greeting"), "Hi, Demo");
  EXPECT_EQ(Label("Username"), "Demo Explorer");
  EXPECT_EQ(Label("Fullname"), "Demo Explorer");
  EXPECT_EQ(Label("Coins"), std::to_string(user.total_rewardpoint));
  EXPECT_GT(user.total_rewardpoint, 0) << "the check-in was credited";
  EXPECT_EQ(Label("Categories"), std::to_string(user.total_category));
  EXPECT_EQ(Label("CheckIns"), "1") << "counted from map_data";
  EXPECT_EQ(At<platform::ui::InputField>(std::string(kProfile) + "Edit/Name").text(), "Demo");
  EXPECT_EQ(At<platform::ui::Text>(std::string(kProfile) + "Edit/Birthdate").text, "01-01-1990");
  auto& gender = At<platform::ui::Dropdown>(std::string(kProfile) + "Edit/Gender");
  // value() is an index into options, so the shown text has to be looked up through it.
  EXPECT_EQ(gender.options[static_cast<std::size_t>(gender.value())].text, "Male");
  EXPECT_FALSE(At<platform::ui::Image>(std::string(kProfile) + "Photo").sprite) << "no photo: no picture request";
  // Gives a delayed navigation time to happen and be logged. Without it the check below could pass
  // only because it came too early.
  Advance(0.6);
  EXPECT_FALSE(log.Contains("Navigation: ")) << "the re-login's NoRemember applies to no shown screen";
}

TEST_F(ProfileScreen, EditWithAPhotoIsReadBackAtTheNextRefresh) {
  LogInAsDemo();
  OpenProfile();
  // The photo picked with the edit form's button is the one the edit sends.
  const auto png = testsupport::MakePng(testsupport::PngKind::Rgba8, 16, 16).bytes;
  const auto photo = server.Folder() / "photo.png";
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before the picker is pointed at it.
  std::ofstream(photo, std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  // Set before the button is pressed, so that the press finds its pick ready.
  platform::gallery::Gallery::Picker().SetNextPick(photo.string());
  Press(std::string(kProfile) + "Edit/PhotoButton");
  // The bytes arrive some frames after the press. Saving before they are there could send the edit
  // without the photo.
  ASSERT_TRUE(RunUntil([] { return !app::GalaryManager::Instance()._bytes.empty(); }));
  Type(std::string(kProfile) + "Edit/Surname", "Hassan");
  Choose(std::string(kProfile) + "Edit/Relationship", "Married");
  // Makes the lines checked below come from the save and not from the refresh before it.
  log.Clear();
  Press(std::string(kProfile) + "Edit/SaveButton");
  ASSERT_TRUE(RunUntil([&] { return Dialogue().IsShown(); }));
  EXPECT_TRUE(log.HasLine("newsurnameHassan"));
  EXPECT_TRUE(log.HasLine("Profile Updated"));
  EXPECT_TRUE(log.Contains("Edit POST form request (multipart)"));
  EXPECT_EQ(Label("Username"), "Demo Explorer") << "the screen changes only at the next refresh";

  // Closing and opening again runs another refresh, which brings the saved surname, relationship
  // and photo back from the server.
  CloseProfile();
  OpenProfile();
  EXPECT_EQ(Label("Username"), "Demo Hassan");
  auto& relationship = At<platform::ui::Dropdown>(std::string(kProfile) + "Edit/Relationship");
  EXPECT_EQ(relationship.options[static_cast<std::size_t>(relationship.value())].text, "Married");
  // The uploaded photo comes back by URL and lands on all three images.
  ASSERT_TRUE(RunUntil([&] { return At<platform::ui::Image>(std::string(kProfile) + "Photo").sprite != nullptr; }));
  // The picture is a request of its own that may end after the one OpenProfile waits for, hence
  // the separate wait above.
  const auto sprite = At<platform::ui::Image>(std::string(kProfile) + "Photo").sprite;
  // Compares pointers: the three images share one sprite and do not each hold a copy.
  EXPECT_EQ(At<platform::ui::Image>(std::string(kProfile) + "ScreenPhoto").sprite, sprite);
  EXPECT_EQ(At<platform::ui::Image>(std::string(kProfile) + "Edit/Photo").sprite, sprite);
  // The images stand clear over the "No photo" card until then; with the picture they are drawn.
  for (const char* image : {"Photo", "ScreenPhoto", "Edit/Photo"})
    EXPECT_EQ(At<platform::ui::Image>(std::string(kProfile) + image).color, platform::Color::White()) << image;
  // The width of the PNG made at the start of the test.
  EXPECT_EQ(sprite->texture->width, 16);
  EXPECT_TRUE(log.Contains("url before")) << "logged before and after the backslashes go";
  EXPECT_TRUE(log.Contains("url after"));
}

// Presses the change button four times: with no confirmation, with a different one, with a wrong
// old password, and with everything right. The fields keep their text between presses, so each
// step types only what differs.
TEST_F(ProfileScreen, PasswordChange) {
  LogInAsDemo();
  OpenProfile();
  const std::string form = std::string(kProfile) + "Password/";
  Type(form + "Old", server::kDemoPassword);
  Type(form + "New", "new-pass-1");
  Press(form + "ChangeButton");  // confirmation empty: nothing at all
  // Time for a dialogue or a request to appear, so that their absence means something.
  Advance(0.2);
  EXPECT_FALSE(Dialogue().IsShown());
  Type(form + "Confirm", "new-pass-2");
  Press(form + "ChangeButton");
  EXPECT_TRUE(Dialogue().IsShown());
  EXPECT_EQ(Dialogue().labels().front(), "Password mismatch");
  // Hidden so that the wait after the next press sees a new dialogue and not this one.
  Dialogue().Hide();
  EXPECT_FALSE(log.Contains("change password")) << "no request for either";

  // New still holds new-pass-1 and Confirm now matches it, so the form's own checks pass and the
  // refusal has to come from the server.
  Type(form + "Old", "wrong-old-password");
  Type(form + "Confirm", "new-pass-1");
  Press(form + "ChangeButton");
  ASSERT_TRUE(RunUntil([&] { return Dialogue().IsShown(); }));
  EXPECT_EQ(app::UIManager::Instance().ReloadPassword, server::kDemoPassword) << "refused: unchanged";
  Dialogue().Hide();

  Type(form + "Old", server::kDemoPassword);
  Press(form + "ChangeButton");
  ASSERT_TRUE(RunUntil([&] { return Internet().IsShown(); }));
  // The counterpart of the check after the refusal: ReloadPassword changes once the server has
  // accepted, and not before.
  EXPECT_EQ(app::UIManager::Instance().ReloadPassword, "new-pass-1");
  EXPECT_TRUE(log.HasLine("Profile Updated"));
  // Lets work still under way finish first, so that a late store would be seen by the lookup.
  ASSERT_TRUE(Settle());
  EXPECT_FALSE(platform::storage::Storage::Credentials().Lookup("PASSWORD").has_value())
      << "not remembering: nothing stored";
  Internet().Hide();

  // The next refresh logs in silently with the new password.
  CloseProfile();
  // The name is the same before and after, so the label is emptied. Only a refresh that succeeded
  // can put the text back for the last check.
  At<platform::ui::Text>(std::string(kProfile) + "Username").text = "";
  OpenProfile();
  EXPECT_FALSE(Internet().IsShown()) << InternetText();
  EXPECT_EQ(Label("Username"), "Demo Explorer");
}

// With remembering on, the next start logs in by itself after a password change: the
// remembered password follows the change, whether or not the profile refreshed since.
TEST_F(ProfileScreen, RememberedLoginFollowsAPasswordChange) {
  // The remembered password is looked up in the credentials store, so without a running keyring
  // the rest would fail for a reason that has nothing to do with the app.
  ASSERT_TRUE(Keyring().Running()) << Keyring().error();
  LogInAsDemo(/*remember=*/true);
  // Plays a new start of the app: the settings are read again, and no login is typed. The wait
  // accepts success or the Internet popup, and the expectation after it tells the two apart.
  auto restartLogsInByItself = [&](const std::string& password) {
    log.Clear();
    platform::storage::Storage::UseSettingsFolder(settingsFolder());  // read back from disk
    StartApp();
    ASSERT_TRUE(RunUntilInRealTime([&] { return Sent(app::names::event::kLoginSuccess) || Internet().IsShown(); }));
    EXPECT_TRUE(Sent(app::names::event::kLoginSuccess)) << InternetText();
    EXPECT_EQ(app::UIManager::Instance().ReloadPassword, password);
  };

  OpenProfile();
  ChangePassword(server::kDemoPassword, "new-pass-1");
  ASSERT_TRUE(Settle());
  // Looked up before any further refresh, so it is the password change itself that has to store
  // the new password.
  EXPECT_EQ(platform::storage::Storage::Credentials().Lookup("PASSWORD").value_or(""), "new-pass-1");
  restartLogsInByItself("new-pass-1");

  OpenProfile();
  ChangePassword("new-pass-1", "new-pass-2");
  // The second round refreshes in between. Had the silent re-login stored the old password, it
  // would overwrite new-pass-1's successor and the restart would fail.
  CloseProfile();
  OpenProfile();  // the silent re-login stores the login again
  EXPECT_FALSE(Internet().IsShown()) << InternetText();
  restartLogsInByItself("new-pass-2");
  // The log was last cleared inside the restart, so this covers the automatic login.
  EXPECT_FALSE(log.Contains("new-pass-2")) << "no password in the log";
}

TEST_F(ProfileScreen, BirthDatePopup) {
  LogInAsDemo();
  OpenProfile();
  auto& day = At<platform::ui::Dropdown>(std::string(kBirth) + "Day");
  auto& month = At<platform::ui::Dropdown>(std::string(kBirth) + "Month");
  auto& year = At<platform::ui::Dropdown>(std::string(kBirth) + "Year");
  auto text = [](platform::ui::Dropdown& d) { return d.options[static_cast<std::size_t>(d.value())].text; };
  auto& birthdate = At<platform::ui::Text>(std::string(kProfile) + "Edit/Birthdate");
  auto& popup = *platform::nav::Popup::Find(app::names::popup::kBirthdate);

  // Opened twice because the year list must not be filled again: it holds 1 title and 151 years,
  // 152 entries, and a second filling would make it longer.
  for (int opening = 0; opening < 2; ++opening) {
    SCOPED_TRACE(opening);
    Press(std::string(kProfile) + "Edit/BirthdateButton");
    ASSERT_TRUE(popup.IsShown());
    EXPECT_EQ(year.options.size(), 152u) << "the title entry and 151 years, once";
    EXPECT_EQ(text(day), "01");
    EXPECT_EQ(text(month), "01");
    EXPECT_EQ(text(year), "1990");
    EXPECT_TRUE(log.HasLine("year1990"));
    // The date is put together as day, month and year: 01, 01 and 1990 give 01-01-1990.
    Press(std::string(kBirth) + "YesButton");  // unchanged: the same date back
    EXPECT_FALSE(popup.IsShown());
    EXPECT_EQ(birthdate.text, "01-01-1990");
  }
  Press(std::string(kProfile) + "Edit/BirthdateButton");
  Choose(std::string(kBirth) + "Day", "24");
  Press(std::string(kBirth) + "NoButton");
  EXPECT_FALSE(popup.IsShown());
  EXPECT_EQ(birthdate.text, "01-01-1990") << "cancel changes nothing";
  Press(std::string(kProfile) + "Edit/BirthdateButton");
  Choose(std::string(kBirth) + "Day", "24");
  Choose(std::string(kBirth) + "Year", "1991");
  // The month was left alone and stays 01, so the choices 24 and 1991 give 24-01-1991.
  Press(std::string(kBirth) + "YesButton");
  EXPECT_EQ(birthdate.text, "24-01-1991");
}

}  // namespace accounttest

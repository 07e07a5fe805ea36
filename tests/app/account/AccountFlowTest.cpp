// Login, remember-me, automatic login, forgot password and registration, driven through the
// boot scene's own controls against the reference server.
#include <fstream>

#include "AccountFixture.h"
#include "app/SceneNames.h"
#include "app/account/FormChecks.h"
#include "app/account/GalaryManager.h"
#include "platform/gallery/Gallery.h"
#include "platform/ui/Text.h"
#include "server/core/DemoAccount.h"
#include "tests/support/TestImages.h"

namespace accounttest {

namespace {
// Each prefix ends in a slash, so a control's name can be appended directly to give its full path.
// Checks on a whole screen call ScreenPath again, because the path of the screen itself has no
// slash.
const std::string kLogin = app::names::ScreenPath(app::names::screen::kLogin) + "/";
const std::string kR1 = app::names::ScreenPath(app::names::screen::kRegister1) + "/";
const std::string kR2 = app::names::ScreenPath(app::names::screen::kRegister2) + "/";
const std::string kR3 = app::names::ScreenPath(app::names::screen::kRegister3) + "/";
}  // namespace

using platform::storage::Storage;

class Account : public AppAgainstServer {
 public:
  // Judged from the captured log, so the answer covers only the time since the last log.Clear().
  bool LoginPosted() { return log.Contains("Login API"); }
};

// The checks at 0.4 and 0.6 seconds stand on either side of the half second, so a form that comes
// too early fails as surely as one that comes too late.
TEST_F(Account, FreshStartShowsTheLoginFormHalfASecondLaterAndSendsNothing) {
  StartApp();
  Advance(0.4);
  EXPECT_FALSE(Sent(app::names::event::kNoRemember));
  EXPECT_FALSE(At<platform::ui::Toggle>(std::string(kLogin) + "Remember").isOn());
  Advance(0.2);
  EXPECT_TRUE(Sent(app::names::event::kNoRemember));
  EXPECT_TRUE(ShownActive(app::names::ScreenPath(app::names::screen::kLogin)));
  EXPECT_FALSE(ShownActive(app::names::ScreenPath(app::names::screen::kSplash)));
  // Three more seconds reach well past the one second after which a remembered login goes out, so
  // an automatic login started without remembered data would show up here.
  Advance(3);
  EXPECT_FALSE(LoginPosted());
}

TEST_F(Account, YearListRunsFromThisYearBack150Years) {
  StartApp();
  Frame();
  const auto& years = At<platform::ui::Dropdown>(std::string(kR2) + "Year").options;
  ASSERT_EQ(years.size(), 152u);  // the scene's title entry, then 151 years
  // Both ends of the range count, hence 151 years: were this year 2024, entry 1 would be 2024 and
  // the last entry, number 151, would be 1874.
  const int now = engine->clock().LocalNow().year;
  EXPECT_EQ(years[1].text, std::to_string(now));
  EXPECT_EQ(years.back().text, std::to_string(now - 150));
}

TEST_F(Account, LoginWithoutRememberingStoresNothing) {
  // Without a running key store the empty lookup at the end would prove nothing, so the case stops
  // here instead.
  ASSERT_TRUE(Keyring().Running()) << Keyring().error();
  StartApp();
  // Past the half second at which the login form appears, so the form is up before it is filled
  // in.
  Advance(0.6);
  FillDemoLogin(false);
  ASSERT_TRUE(RunUntil([&] { return Sent(app::names::event::kLoginSuccess); }));
  EXPECT_TRUE(ShownActive(app::names::ScreenPath(app::names::screen::kMap)));
  EXPECT_EQ(app::UIManager::Instance().UserHistoryData._data.email, server::kDemoEmail);
  // The password is held in memory for the running app even when nothing is to be remembered; only
  // the stored copies must be missing.
  EXPECT_EQ(app::UIManager::Instance().ReloadPassword, server::kDemoPassword);
  // The navigation check below is about what follows the login, so the lines written up to here
  // are dropped. The count of sent events is not affected by this: it still includes the one from
  // the start.
  log.Clear();
  Advance(0.6);
  EXPECT_EQ(SentCount(app::names::event::kNoRemember), 2) << "at the start and after the login";
  EXPECT_FALSE(log.Contains("Navigation: ")) << "an event whose screen is not shown is no news";
  EXPECT_TRUE(ShownActive(app::names::ScreenPath(app::names::screen::kMap))) << "the login form does not come back";
  EXPECT_EQ(Storage::Settings().GetInt("REMEMBER"), 0);
  EXPECT_FALSE(Storage::Settings().HasKey("ID"));
  // Key-store work may still be under way after the login. Looking before it has ended could miss
  // a password that is about to be written.
  ASSERT_TRUE(Settle());
  EXPECT_FALSE(Storage::Credentials().Lookup("PASSWORD").has_value());
  EXPECT_FALSE(log.Contains(server::kDemoPassword));
}

TEST_F(Account, RememberedLoginGoesOutOneSecondAfterEveryStart) {
  ASSERT_TRUE(Keyring().Running()) << Keyring().error();
  StartApp();
  Advance(0.6);
  // The login is remembered in two places: the flag and the address go to the settings, the
  // password to the key store alone. The checks below look at each place separately.
  FillDemoLogin(true);
  ASSERT_TRUE(RunUntil([&] { return Sent(app::names::event::kLoginSuccess); }));
  EXPECT_TRUE(log.HasLine("remember"));
  EXPECT_EQ(Storage::Settings().GetInt("REMEMBER"), 1);
  EXPECT_EQ(Storage::Settings().GetString("ID"), server::kDemoEmail);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Storage::Credentials().Lookup("PASSWORD").value_or(""), server::kDemoPassword);
  EXPECT_FALSE(platform::storage::testing::TreeContains(settingsFolder(), server::kDemoPassword))
      << "the password never reaches the settings file";

  // The second round shows that an automatic login leaves the remembered data usable, so that it
  // works after every start and not just after the first.
  for (int restart = 0; restart < 2; ++restart) {
    SCOPED_TRACE(restart);
    log.Clear();
    platform::storage::Storage::UseSettingsFolder(settingsFolder());  // read back from disk
    StartApp();
    // One frame is enough for the form to take the flag and the address from the settings, long
    // before the login itself goes out.
    Frame();
    EXPECT_TRUE(At<platform::ui::Toggle>(std::string(kLogin) + "Remember").isOn());
    EXPECT_EQ(At<platform::ui::InputField>(std::string(kLogin) + "Email").text(), server::kDemoEmail);
    // 0.9 seconds and then 0.2 more put the two checks on either side of the one-second mark.
    Advance(0.9);
    EXPECT_FALSE(LoginPosted()) << "not before the second has passed";
    Advance(0.2);
    ASSERT_TRUE(RunUntilInRealTime([&] { return Sent(app::names::event::kLoginSuccess); }));
    // The very first start did send this event, before anything was remembered, so this looks at
    // the present start only.
    EXPECT_FALSE(Sent(app::names::event::kNoRemember));
    EXPECT_EQ(app::UIManager::Instance().ReloadLoginID, server::kDemoEmail);
  }
}

TEST_F(Account, RefusalsBeforeAnyRequest) {
  StartApp();
  Advance(0.6);
  // One refused action and its visible result. An empty popup means that none may be shown, an
  // empty redPlaceholder that no field is checked, and eventNotSent is the event that would have
  // followed had the action been accepted.
  struct Case {
    const char* name;
    std::function<void(Account&)> act;
    std::string popup;  // expected internet popup text, or empty for none
    std::string redPlaceholder;
    std::string eventNotSent;
  };
  const std::string enable = app::UIManager::kEnableLocation;
  const std::vector<Case> cases = {
      {"login with an empty password",
       [](Account& t) {
         t.Type(std::string(kLogin) + "Email", "a@b.eg");
         t.Type(std::string(kLogin) + "Password", "");
         t.Press(std::string(kLogin) + "LoginButton");
       },
       "", std::string(kLogin) + "Password", app::names::event::kLoginSuccess},
      {"login with the location switched off",
       [](Account& t) {
         // The location is off only around the press, so the refusal has to be decided while the
         // press is handled. It is switched on again at once because the later cases run in the
         // same app.
         platform::device::Device::Current().location.SetEnabledByUser(false);
         t.Type(std::string(kLogin) + "Email", "a@b.eg");
         t.Type(std::string(kLogin) + "Password", "pw");
         t.Press(std::string(kLogin) + "LoginButton");
         platform::device::Device::Current().location.SetEnabledByUser(true);
       },
       enable, "", app::names::event::kLoginSuccess},
      {"step 1 with an empty surname",
       [](Account& t) {
         t.Type(std::string(kR1) + "Name", "Ana");
         t.Type(std::string(kR1) + "Email", "ana@b.eg");
         t.Type(std::string(kR1) + "Password", "pw");
         // The handlers of the registration steps are called directly, since the app is still on
         // the login form and these screens have not been opened.
         app::UIManager::Instance().OnRegisterOneClick();
       },
       "", std::string(kR1) + "Surname", app::names::event::kRegisterTwo},
      {"step 2 without a birth month",
       [](Account& t) {
         t.Type(std::string(kR2) + "Mobile", "0100");
         // Day and year are chosen and the month is left alone, so a birth date that is only
         // partly given must be refused as a whole.
         t.Choose(std::string(kR2) + "Day", "12");
         t.Choose(std::string(kR2) + "Year", "1990");
         app::UIManager::Instance().OnRegisterTwoClick();
       },
       "Please Enter Your Birthdate", "", app::names::event::kRegisterThree},
      {"step 2 with the birth date but no mobile number",
       [](Account& t) {
         // The case before typed a number into this field, and it has to be emptied again for this
         // refusal to occur.
         t.Type(std::string(kR2) + "Mobile", "");
         t.Choose(std::string(kR2) + "Day", "12");
         t.Choose(std::string(kR2) + "Month", "03");
         t.Choose(std::string(kR2) + "Year", "1990");
         app::UIManager::Instance().OnRegisterTwoClick();
       },
       "", std::string(kR2) + "Mobile", app::names::event::kRegisterThree},
      {"step 3 without the terms", [](Account&) { app::UIManager::Instance().OnRegisterThreeClick(); },
       "Please accept Term & Condition", "", app::names::event::kLoginSuccess},
      {"step 3 with the location switched off",
       [](Account& t) {
         // The terms are accepted first, otherwise their message would be the one shown instead of
         // the location's.
         t.At<platform::ui::Toggle>(std::string(kR3) + "Terms").SetIsOn(true);
         platform::device::Device::Current().location.SetEnabledByUser(false);
         app::UIManager::Instance().OnRegisterThreeClick();
         platform::device::Device::Current().location.SetEnabledByUser(true);
       },
       enable, "", app::names::event::kLoginSuccess},
  };
  // All cases share one started app, and what one types or chooses is still there for the next.
  // Their order therefore matters: the case without a month must precede the one that chooses 03,
  // and the case without the terms must precede the one that accepts them.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Hidden and emptied before each action, so that a popup left by the previous case can neither
    // satisfy nor spoil the checks of this one.
    Internet().Hide();
    Internet().SetLabels({});
    c.act(*this);
    Advance(0.5);
    if (c.popup.empty()) {
      EXPECT_FALSE(Internet().IsShown()) << InternetText();
    } else {
      EXPECT_TRUE(Internet().IsShown());
      EXPECT_EQ(InternetText(), c.popup);
    }
    if (!c.redPlaceholder.empty()) {
      auto& field = At<platform::ui::InputField>(c.redPlaceholder);
      EXPECT_EQ(field.placeholder->color, app::kRefusedInput);
      // Put back to grey so that the refused colour does not stay on the field for later cases.
      field.placeholder->color = platform::Color::Gray();
    }
    EXPECT_FALSE(Sent(c.eventNotSent));
  }
  EXPECT_FALSE(log.Contains("Login API")) << "no request for any of them";
}

TEST_F(Account, BackendRefusalShowsItsMessage) {
  StartApp();
  Advance(0.6);
  Type(std::string(kLogin) + "Email", server::kDemoEmail);
  Type(std::string(kLogin) + "Password", "not-the-password");
  Press(std::string(kLogin) + "LoginButton");
  // The address is a known one and only the password is wrong, so this refusal needs the backend's
  // answer; the case waits for the popup instead of for a fixed time.
  ASSERT_TRUE(RunUntil([&] { return Internet().IsShown(); }));
  EXPECT_FALSE(InternetText().empty());
  EXPECT_FALSE(Sent(app::names::event::kLoginSuccess));
  EXPECT_FALSE(app::UIManager::Instance().HasUser());
}

TEST_F(Account, ForgotPasswordAnswersWhateverTheAddress) {
  StartApp();
  Advance(0.6);
  Press(std::string(kLogin) + "ForgotButton");
  const std::string panel = std::string(kLogin) + "ForgotPassword/";
  ASSERT_TRUE(ShownActive(std::string(kLogin) + "ForgotPassword"));
  // The address is still empty here, so the field is marked as refused just as on the login form.
  Press(panel + "SendButton");
  Advance(0.2);
  EXPECT_EQ(At<platform::ui::InputField>(panel + "Email").placeholder->color, app::kRefusedInput);
  std::string answers[2];
  const char* addresses[2] = {server::kDemoEmail, "nobody@nowhere.test"};
  for (int i = 0; i < 2; ++i) {
    // The popup must be gone before the next request. Otherwise the wait below would end at once,
    // and the first answer would be read a second time and compared with itself.
    Internet().Hide();
    Type(panel + "Email", addresses[i]);
    Press(panel + "SendButton");
    ASSERT_TRUE(RunUntil([&] { return Internet().IsShown(); }));
    answers[i] = InternetText();
  }
  EXPECT_FALSE(answers[0].empty());
  EXPECT_EQ(answers[0], answers[1]) << "the answer does not tell whether the address exists";
}

TEST_F(Account, RegistrationInThreeStepsWithAPhoto) {
  StartApp();
  Advance(0.6);
  const auto png = testsupport::MakePng(testsupport::PngKind::Rgba8, 40, 30).bytes;
  const auto photo = server.Folder() / "photo.png";
  std::ofstream(photo, std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));

  Press(std::string(kLogin) + "RegisterButton");
  ASSERT_TRUE(ShownActive(app::names::ScreenPath(app::names::screen::kRegister1)));
  Type(std::string(kR1) + "Name", "Ana");
  Type(std::string(kR1) + "Surname", "Lima");
  Type(std::string(kR1) + "Email", "ana@waymark.test");
  Type(std::string(kR1) + "Password", "s3cret-pass");
  Press(std::string(kR1) + "NextButton");
  ASSERT_TRUE(ShownActive(app::names::ScreenPath(app::names::screen::kRegister2)));
  Type(std::string(kR2) + "Mobile", "01001234567");
  Choose(std::string(kR2) + "Day", "12");
  Choose(std::string(kR2) + "Month", "03");
  Choose(std::string(kR2) + "Year", "1990");
  Press(std::string(kR2) + "NextButton");
  ASSERT_TRUE(ShownActive(app::names::ScreenPath(app::names::screen::kRegister3)));
  Choose(std::string(kR3) + "Gender", "Female");
  Choose(std::string(kR3) + "Relationship", "Married");
  Type(std::string(kR3) + "Address", "1 Nile St, Cairo");
  Type(std::string(kR3) + "Profession", "Engineer");
  At<platform::ui::Toggle>(std::string(kR3) + "Terms").SetIsOn(true);
  // The file is set before the button is pressed, because the press starts the pick that uses it.
  platform::gallery::Gallery::Picker().SetNextPick(photo.string());
  Press(std::string(kR3) + "PhotoButton");
  // The photo is loaded over several frames. Registering before its bytes are there would send the
  // form without it.
  ASSERT_TRUE(RunUntil([] { return !app::GalaryManager::Instance()._bytes.empty(); }));
  Press(std::string(kR3) + "RegisterButton");
  ASSERT_TRUE(RunUntil([&] { return Sent(app::names::event::kLoginSuccess); })) << InternetText();

  const auto& user = app::UIManager::Instance().UserHistoryData;
  // The three dropdown choices are joined as day, month and year: "12", "03" and "1990" give
  // "12-03-1990".
  EXPECT_EQ(user._data.birthdate, "12-03-1990");
  EXPECT_EQ(user._data.gender, "Female");
  EXPECT_EQ(user._data.relationship_status, "Married");
  // The user's data must come back without a password, while ReloadPassword below still holds the
  // one that was typed.
  EXPECT_TRUE(user._data.password.empty());
  EXPECT_EQ(user.total_checkin, "0");
  EXPECT_FALSE(user._data.profile_photo.empty()) << "the uploaded photo is served back";
  EXPECT_EQ(app::UIManager::Instance().ReloadLoginID, "ana@waymark.test");
  EXPECT_EQ(app::UIManager::Instance().ReloadPassword, "s3cret-pass");
  EXPECT_EQ(Storage::Settings().GetInt("REMEMBER"), 0) << "registration leaves the remembered login alone";
  // What the client and the picker note about the data is for debugging, never on a screen.
  for (const std::string& note : {app::names::ScreenPath(app::names::screen::kRegisterSummary),
                                  app::names::ScreenPath(app::names::screen::kPhotoBytes)}) {
    SCOPED_TRACE(note);
    EXPECT_FALSE(At<platform::ui::Text>(note).text.empty());
    EXPECT_FALSE(ShownActive(note));
  }
  EXPECT_FALSE(log.Contains("s3cret-pass"));
}

}  // namespace accounttest

// The automatic login at start when it cannot log the user in (a key store that fails, has
// nothing or never answers; a remembered password the backend refuses; no network), and the
// log-out from the profile screen: each ends on the login form, never on the start screen.
#include <condition_variable>
#include <mutex>

#include "AccountFixture.h"
#include "app/SceneNames.h"
#include "app/account/LoginForm.h"
#include "app/backend/APIManager.h"
#include "platform/device/FixedLocationSource.h"
#include "platform/ui/Text.h"
#include "server/core/DemoAccount.h"

namespace accounttest {

namespace {
const std::string kLogin = app::names::ScreenPath(app::names::screen::kLogin) + "/";

using platform::storage::CredentialStore;
using platform::storage::Storage;

// A key store whose every call waits at a gate until the case opens it, as a hung service
// would; or, without the wait, one that fails every call at once.
class StubStore final : public CredentialStore {
 public:
  struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    void Open() {
      {
        std::lock_guard lock(mutex);
        open = true;
      }
      opened.notify_all();
    }
    void Pass() {
      std::unique_lock lock(mutex);
      opened.wait(lock, [this] { return open; });
    }
  };
  explicit StubStore(std::shared_ptr<Gate> gate) : gate_(std::move(gate)) {}

  bool Available() override { return Pass(), false; }
  platform::Result<void> Store(std::string_view, std::string_view) override {
    Pass();
    return platform::Failure("the key store is locked");
  }
  std::optional<std::string> Lookup(std::string_view) override { return Pass(), std::nullopt; }
  platform::Result<void> Clear(std::string_view) override {
    Pass();
    return platform::Failure("the key store is locked");
  }

 private:
  void Pass() {
    if (gate_) gate_->Pass();
  }
  std::shared_ptr<Gate> gate_;
};
}  // namespace

class AutoLogin : public AppAgainstServer {
 public:
  void Remember(const std::string& email) {
    Storage::Settings().SetInt("REMEMBER", 1);
    Storage::Settings().SetString("ID", email);
  }
  void RememberPassword(const std::string& password) {
    ASSERT_TRUE(Keyring().Running()) << Keyring().error();
    ASSERT_TRUE(Storage::Credentials().Store("PASSWORD", password));
  }
  bool OnLoginForm() {
    return ShownActive(app::names::ScreenPath(app::names::screen::kLogin)) &&
           !ShownActive(app::names::ScreenPath(app::names::screen::kSplash));
  }
  std::string Field(const std::string& name) { return At<platform::ui::InputField>(kLogin + name).text(); }
  bool LoginPosted() { return log.Contains("Login API"); }
  // The form filled in and sent on the app already started, and the login's success.
  void LogInAsDemo(bool remember) {
    FillDemoLogin(remember);
    ASSERT_TRUE(RunUntil([&] { return Sent(app::names::event::kLoginSuccess); })) << InternetText();
  }
};

// Without a password to send, nothing is sent: the login form takes over from the start
// screen once the key store has answered, or once it has had its time, with the e-mail
// address filled in and the reason in the message popup.
TEST_F(AutoLogin, WithoutTheRememberedPasswordTheLoginFormTakesOver) {
  struct Case {
    const char* name;
    std::function<void(AutoLogin&)> store;
    double stillWaitingAt;  // seconds of engine time after the start
  };
  const double giveUpAt = app::LoginForm::kKeyStoreWait;
  auto gate = std::make_shared<StubStore::Gate>();
  // Opened whatever happens below: key-store calls reach the store one after the other, so
  // a call held at the gate would hold up every later case's.
  struct OpenAtEnd {
    std::shared_ptr<StubStore::Gate> gate;
    ~OpenAtEnd() { gate->Open(); }
  } openAtEnd{gate};
  const std::vector<Case> cases = {
      {"nothing stored", [](AutoLogin&) {}, 0.9},
      {"a store that fails every call",
       [](AutoLogin&) { Storage::UseCredentials(std::make_unique<StubStore>(nullptr)); }, 0.9},
      {"a store that never answers", [gate](AutoLogin&) { Storage::UseCredentials(std::make_unique<StubStore>(gate)); },
       giveUpAt - 0.1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.Clear();
    Storage::UseCredentials(std::make_unique<platform::storage::SecretServiceStore>());
    Remember(server::kDemoEmail);
    c.store(*this);
    StartApp();
    Advance(c.stillWaitingAt);
    EXPECT_TRUE(ShownActive(app::names::ScreenPath(app::names::screen::kSplash)))
        << "the second before the login, or the key store's time";
    ASSERT_TRUE(RunUntil([&] { return OnLoginForm(); }));
    EXPECT_LE(engine->clock().RealtimeSinceStartup(), giveUpAt + 0.5);
    EXPECT_TRUE(Sent(app::names::event::kAutoLoginFailed));
    EXPECT_TRUE(Internet().IsShown());
    EXPECT_EQ(InternetText(), app::LoginForm::kPasswordUnavailable);
    EXPECT_EQ(Field("Email"), server::kDemoEmail);
    EXPECT_EQ(Field("Password"), "");
    Advance(2);
    EXPECT_FALSE(LoginPosted());
    EXPECT_FALSE(app::UIManager::Instance().HasUser());
  }
  gate->Open();  // the held call ends, and with it the calls queued behind it
  ASSERT_TRUE(Settle());
}

// A refused remembered password is shown, forgotten and never sent again; the e-mail
// address and the remember choice stay, so the next accepted login is remembered anew.
TEST_F(AutoLogin, ARefusedPasswordIsForgottenAndNotSentAgain) {
  Remember(server::kDemoEmail);
  RememberPassword("an-old-password");
  StartApp();
  ASSERT_TRUE(RunUntilInRealTime([&] { return OnLoginForm(); }));
  EXPECT_TRUE(LoginPosted());
  EXPECT_TRUE(Internet().IsShown());
  EXPECT_FALSE(InternetText().empty());
  EXPECT_NE(InternetText(), app::LoginForm::kAutoLoginFailed) << "the backend's own message";
  EXPECT_FALSE(app::UIManager::Instance().HasUser());
  EXPECT_EQ(Field("Email"), server::kDemoEmail);
  EXPECT_EQ(Field("Password"), "");
  EXPECT_TRUE(At<platform::ui::Toggle>(std::string(kLogin) + "Remember").isOn());
  ASSERT_TRUE(Settle());
  EXPECT_FALSE(Storage::Credentials().Lookup("PASSWORD").has_value());
  EXPECT_EQ(Storage::Settings().GetInt("REMEMBER"), 1);
  EXPECT_EQ(Storage::Settings().GetString("ID"), server::kDemoEmail);

  log.Clear();
  StartApp();
  ASSERT_TRUE(RunUntil([&] { return OnLoginForm(); }));
  EXPECT_EQ(InternetText(), app::LoginForm::kPasswordUnavailable);
  Advance(2);
  EXPECT_FALSE(LoginPosted()) << "the refused password is not tried again";

  Internet().Hide();
  LogInAsDemo(true);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Storage::Credentials().Lookup("PASSWORD").value_or(""), server::kDemoPassword);
}

// Without a network the login form takes over with the request runner's message, and the
// password stays remembered: nobody refused it.
TEST_F(AutoLogin, WithoutANetworkTheLoginFormTakesOverAndThePasswordStays) {
  Remember(server::kDemoEmail);
  RememberPassword(server::kDemoPassword);
  app::BackendSettings::Current().probeUrl = "http://127.0.0.1:1/ping";
  StartApp();
  ASSERT_TRUE(RunUntilInRealTime([&] { return OnLoginForm(); }));
  EXPECT_EQ(InternetText(), app::APIManager::kNoInternet);
  EXPECT_EQ(Field("Password"), server::kDemoPassword) << "ready to try again";
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Storage::Credentials().Lookup("PASSWORD").value_or(""), server::kDemoPassword);

  app::BackendSettings::Current().probeUrl = server->ProbeUrl();
  Internet().Hide();
  ASSERT_TRUE(Press(std::string(kLogin) + "LoginButton"));
  ASSERT_TRUE(RunUntil([&] { return Sent(app::names::event::kLoginSuccess); }));
}

class Logout : public AutoLogin {};

// Log-out from the profile forgets the remembered login on the device and the user in the
// app; the login form comes back, empty, and so does it at the next start.
TEST_F(Logout, ForgetsTheLoginAndReturnsToAnEmptyLoginForm) {
  ASSERT_TRUE(Keyring().Running()) << Keyring().error();
  platform::device::LocationFix here;
  here.latitude = 30.04784;
  here.longitude = 31.23369;
  platform::device::Device::Current().location.SetSource(std::make_unique<platform::device::FixedLocationSource>(here));
  StartApp();
  Advance(0.6);
  LogInAsDemo(true);
  platform::nav::Navigation::Send(app::names::event::kOpenProfile);
  ASSERT_TRUE(RunUntil([&] {
    return !At<platform::ui::Text>(app::names::ScreenPath(app::names::screen::kProfile) + "/Greeting").text.empty();
  }));
  ASSERT_TRUE(Settle());
  ASSERT_TRUE(Storage::Credentials().Lookup("PASSWORD").has_value());

  log.Clear();
  ASSERT_TRUE(Press(app::names::ScreenPath(app::names::screen::kProfile) + "/LogoutButton"));
  EXPECT_FALSE(app::UIManager::Instance().HasUser());
  EXPECT_TRUE(app::UIManager::Instance().ReloadLoginID.empty());
  EXPECT_TRUE(app::UIManager::Instance().ReloadPassword.empty());
  ASSERT_TRUE(RunUntil([&] { return OnLoginForm(); }));
  EXPECT_FALSE(app::UIManager::Instance().HasUser());
  EXPECT_EQ(Field("Email"), "");
  EXPECT_EQ(Field("Password"), "");
  EXPECT_FALSE(At<platform::ui::Toggle>(std::string(kLogin) + "Remember").isOn());
  // No screen keeps what the previous user saw.
  EXPECT_EQ(At<platform::ui::Text>(app::names::ScreenPath(app::names::screen::kProfile) + "/Greeting").text, "");
  EXPECT_EQ(At<platform::ui::Text>(app::names::ScreenPath(app::names::screen::kProfile) + "/TestId").text, "");
  // The device's location went on across the new start: its screens have the position at once.
  EXPECT_DOUBLE_EQ(app::UIManager::Instance()._latlong.latitude, here.latitude);
  EXPECT_DOUBLE_EQ(app::UIManager::Instance()._latlong.longitude, here.longitude);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Storage::Settings().GetInt("REMEMBER"), 0);
  EXPECT_FALSE(Storage::Settings().HasKey("ID"));
  EXPECT_FALSE(Storage::Credentials().Lookup("PASSWORD").has_value());
  EXPECT_FALSE(log.Contains("cannot be forgotten"));

  log.Clear();
  platform::storage::Storage::UseSettingsFolder(settingsFolder());  // read back from disk
  StartApp();
  Advance(0.6);
  EXPECT_TRUE(OnLoginForm());
  EXPECT_TRUE(Sent(app::names::event::kNoRemember));
  Advance(2);
  EXPECT_FALSE(LoginPosted());
}

// A key store that cannot forget does not keep the user logged in: the settings are
// forgotten, the failure reaches the log, and the login form comes back.
TEST_F(Logout, AKeyStoreThatCannotForgetIsLoggedAndTheLoginFormComesBack) {
  StartApp();
  Advance(0.6);
  LogInAsDemo(false);
  Storage::UseCredentials(std::make_unique<StubStore>(nullptr));
  ASSERT_TRUE(Press(app::names::ScreenPath(app::names::screen::kMap) + "/ProfileButton"));
  ASSERT_TRUE(Press(app::names::ScreenPath(app::names::screen::kProfile) + "/LogoutButton"));
  ASSERT_TRUE(RunUntil([&] { return OnLoginForm(); }));
  EXPECT_TRUE(log.Contains("The remembered password cannot be forgotten: "));
  EXPECT_FALSE(app::UIManager::Instance().HasUser());
  EXPECT_EQ(Storage::Settings().GetInt("REMEMBER"), 0);
}

}  // namespace accounttest

// The credential store where no Secret Service can be reached: every call fails with a text
// in bounded time, and the secret is never written anywhere in the clear.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/engine/Debug.h"
#include "platform/storage/SecretServiceStore.h"
#include "platform/storage/StoredSettings.h"
#include "tests/platform/storage/PrivateSecretService.h"
#include "tests/platform/storage/TempFolder.h"

namespace platform::storage {
namespace {

using Clock = std::chrono::steady_clock;

class UnreachableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::UseFoldersUnder(root_.path());
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (root_.path() / "no-bus-here").string()).c_str(), 1);
  }
  testing::TempFolder root_;
};

TEST_F(UnreachableTest, StoreFailsWithAMessageAndNothingInTheClear) {
  const std::string password = "Zq8-never-in-the-clear-4711";
  Debug::Capture log;
  SecretServiceStore store;
  EXPECT_FALSE(store.Available());
  Result stored = store.Store("PASSWORD", password);
  EXPECT_FALSE(stored);
  EXPECT_NE(stored.error.find("PASSWORD"), std::string::npos) << stored.error;
  EXPECT_EQ(stored.error.find(password), std::string::npos);
  EXPECT_EQ(store.Lookup("PASSWORD"), std::nullopt);
  EXPECT_FALSE(store.Clear("PASSWORD"));

  // The rest of a remembered login still works.
  StoredSettings settings(root_.path() / "config" / "waymark");
  settings.SetInt("REMEMBER", 1);
  settings.SetString("ID", "mona@example.com");
  settings.WaitForWrites();
  EXPECT_EQ(StoredSettings(root_.path() / "config" / "waymark").GetString("ID"), "mona@example.com");

  EXPECT_FALSE(testing::TreeContains(root_.path(), password));
  EXPECT_TRUE(testing::TreeContains(root_.path(), "mona@example.com"));  // the search does find text
  EXPECT_FALSE(log.Contains(password));
}

// A bus that accepts the connection but never answers: the call is cut at the store's time
// limit instead of hanging the login.
TEST_F(UnreachableTest, SilentBusIsCutAtTheTimeLimit) {
  const auto socketPath = root_.path() / "silent-bus";
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socketPath.string().size(), sizeof(address.sun_path));
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ASSERT_EQ(::listen(listener, 8), 0);
  ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socketPath.string()).c_str(), 1);

  SecretServiceStore store(std::chrono::milliseconds(300));
  const auto start = Clock::now();
  Result stored = store.Store("PASSWORD", "secret");
  const auto took = Clock::now() - start;
  ::close(listener);
  EXPECT_FALSE(stored);
  EXPECT_FALSE(stored.error.empty());
  // Far below libsecret's own 25-second D-Bus time-out.
  EXPECT_LT(took, std::chrono::seconds(10));
}

}  // namespace
}  // namespace platform::storage

// The credential store against a real Secret Service: a private session bus with
// gnome-keyring-daemon, all of whose files live in the test's own folder.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/engine/Debug.h"
#include "platform/storage/SecretServiceStore.h"
#include "platform/storage/Storage.h"
#include "platform/storage/StoredSettings.h"
#include "tests/platform/storage/PrivateSecretService.h"
#include "tests/platform/storage/TempFolder.h"

namespace platform::storage {
namespace {

// One service for the whole process: libsecret binds to the first bus it reaches.
class SecretServiceStoreTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new testing::TempFolder();
    service_ = new testing::PrivateSecretService(root_->path());
  }
  static void TearDownTestSuite() {
    delete service_;
    delete root_;
  }
  void SetUp() override { ASSERT_TRUE(service_->Running()) << service_->error(); }

  static testing::TempFolder* root_;
  static testing::PrivateSecretService* service_;
  SecretServiceStore store_;
};

testing::TempFolder* SecretServiceStoreTest::root_ = nullptr;
testing::PrivateSecretService* SecretServiceStoreTest::service_ = nullptr;

TEST_F(SecretServiceStoreTest, IsAvailable) { EXPECT_TRUE(store_.Available()); }

TEST_F(SecretServiceStoreTest, LookupGivesTheValueLastStored) {
  ASSERT_TRUE(store_.Store("PASSWORD", "first-secret"));
  EXPECT_EQ(store_.Lookup("PASSWORD"), "first-secret");
  Result again = store_.Store("PASSWORD", "second s\xc3\xa9" "cret \xf0\x9f\x98\x80");
  ASSERT_TRUE(again) << again.error;
  EXPECT_EQ(store_.Lookup("PASSWORD"), "second s\xc3\xa9" "cret \xf0\x9f\x98\x80");
  // A later run of the app has a store of its own.
  SecretServiceStore nextRun;
  EXPECT_EQ(nextRun.Lookup("PASSWORD"), "second s\xc3\xa9" "cret \xf0\x9f\x98\x80");
}

// The app's calls go through background tasks that keep the store they started with, so a
// store swapped out meanwhile (a test, a new session) is not freed under them.
TEST_F(SecretServiceStoreTest, BackgroundCallsKeepTheirStore) {
  Storage::UseCredentials(std::make_unique<SecretServiceStore>());
  auto stored = Storage::StoreCredential("TASK-KEY", "from a task");
  Storage::UseCredentials(std::make_unique<SecretServiceStore>());
  stored.Wait();
  ASSERT_TRUE(stored.Value()) << stored.Value().error;
  auto found = Storage::LookupCredential("TASK-KEY");
  auto missing = Storage::LookupCredential("NEVER-STORED");
  Storage::UseCredentials(nullptr);
  found.Wait();
  missing.Wait();
  EXPECT_EQ(found.Value(), "from a task");
  EXPECT_EQ(missing.Value(), std::nullopt);
  auto cleared = Storage::ClearCredential("TASK-KEY");
  cleared.Wait();
  EXPECT_TRUE(cleared.Value());
  EXPECT_EQ(store_.Lookup("TASK-KEY"), std::nullopt);
}

TEST_F(SecretServiceStoreTest, KeysAreSeparateAndClearRemovesOne) {
  ASSERT_TRUE(store_.Store("A-KEY", "alpha"));
  ASSERT_TRUE(store_.Store("B-KEY", "beta"));
  EXPECT_EQ(store_.Lookup("A-KEY"), "alpha");
  EXPECT_EQ(store_.Lookup("B-KEY"), "beta");
  ASSERT_TRUE(store_.Clear("A-KEY"));
  EXPECT_EQ(store_.Lookup("A-KEY"), std::nullopt);
  EXPECT_EQ(store_.Lookup("B-KEY"), "beta");
  EXPECT_TRUE(store_.Clear("A-KEY"));  // nothing left to clear is no error
  EXPECT_EQ(store_.Lookup("NEVER-STORED"), std::nullopt);
}

TEST_F(SecretServiceStoreTest, EmptyAndLongSecrets) {
  const std::string longSecret(4000, 'k');
  ASSERT_TRUE(store_.Store("LONG", longSecret));
  EXPECT_EQ(store_.Lookup("LONG"), longSecret);
  ASSERT_TRUE(store_.Store("EMPTY", ""));
  EXPECT_EQ(store_.Lookup("EMPTY"), "");
}

// The remembered login as the app stores it: the e-mail in the settings, the password in the
// key store. The password appears in no file under the test's folders and in no log line.
TEST_F(SecretServiceStoreTest, RememberedPasswordIsInNoFileAndNoLog) {
  const std::string password = "Zq8-remembered-pass-4711";
  Debug::Capture log;
  StoredSettings settings(root_->path() / "config" / "waymark");
  settings.SetInt("REMEMBER", 1);
  settings.SetString("ID", "mona@example.com");
  ASSERT_TRUE(store_.Store("PASSWORD", password));
  ASSERT_TRUE(settings.Save());

  EXPECT_EQ(store_.Lookup("PASSWORD"), password);
  EXPECT_EQ(StoredSettings(root_->path() / "config" / "waymark").GetString("ID"), "mona@example.com");
  EXPECT_FALSE(testing::TreeContains(root_->path(), password));
  EXPECT_TRUE(testing::TreeContains(root_->path(), "mona@example.com"));  // the search does find text
  EXPECT_FALSE(log.Contains(password));
  // The keyring did persist something: its encrypted file.
  EXPECT_TRUE(std::filesystem::exists(root_->path() / "data" / "keyrings" / "login.keyring"));
}

}  // namespace
}  // namespace platform::storage

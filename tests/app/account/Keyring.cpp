// The private Secret Service of a test binary that drives the app against the reference
// server: started once for all its cases (libsecret keeps one bus connection per process),
// its files under a folder of its own.
#include <gtest/gtest.h>

#include <memory>

#include "tests/app/account/AccountFixture.h"

namespace accounttest {
namespace {
class KeyringEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    platform::storage::testing::UseFoldersUnder(root.path());
    keyring = std::make_unique<PrivateSecretService>(root.path());
  }
  void TearDown() override { keyring.reset(); }
  TempFolder root;
  std::unique_ptr<PrivateSecretService> keyring;
};
KeyringEnvironment* g_keyring =
    static_cast<KeyringEnvironment*>(::testing::AddGlobalTestEnvironment(new KeyringEnvironment));
}  // namespace

PrivateSecretService& Keyring() { return *g_keyring->keyring; }

}  // namespace accounttest

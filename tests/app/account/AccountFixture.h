#pragma once
// The app's boot scene against the real reference server on loopback, its password store on
// a private Secret Service started once per process.
#include <gtest/gtest.h>

#include <memory>

#include "platform/storage/SecretServiceStore.h"
#include "platform/storage/Storage.h"
#include "tests/platform/storage/PrivateSecretService.h"
#include "tests/platform/storage/TempFolder.h"
#include "tests/support/AppAgainstServer.h"

namespace accounttest {

using platform::storage::testing::PrivateSecretService;
using platform::storage::testing::TempFolder;

// The keyring of the whole test process.
PrivateSecretService& Keyring();

class AppAgainstServer : public testsupport::AppAgainstServer {
 public:
  void SetUp() override {
    testsupport::AppAgainstServer::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    platform::storage::Storage::UseCredentials(std::make_unique<platform::storage::SecretServiceStore>());
    // The keyring lives as long as the process: no case sees what an earlier one remembered.
    (void)platform::storage::Storage::Credentials().Clear("PASSWORD");
  }
};

}  // namespace accounttest

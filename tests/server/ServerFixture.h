#pragma once
// The demo server (testsupport::DemoServer: a fresh database and pictures in a scratch folder,
// on the storage the tests of this process run on) on a clock the test sets, with the
// clients and read-backs the server's own cases use; requests go over real HTTP.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/json/JsonValue.h"
#include "server/core/WaymarkServer.h"
#include "server/storage/Database.h"
#include "tests/server/DemoData.h"
#include "tests/support/DemoServer.h"

namespace server::testing {

using Fields = std::vector<std::pair<std::string, std::string>>;
using platform::json::JsonDocument;
using platform::json::JsonValue;

// The text of a string value; empty for a value of any other kind, or none.
inline std::string StringOf(const JsonValue& value) { return std::string(value.String().value_or("")); }

class ServerFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Changes the server's settings before it starts (a mail server, say).
  virtual void Configure(ServerOptions& /*options*/) {}

  // Local time of the server's clock; tests move it with SetNow/AdvanceDays.
  void SetNow(int year, int month, int day, int hour, int minute);
  void AdvanceDays(int days) { Advance(static_cast<std::time_t>(days) * 86400); }
  void Advance(std::time_t seconds) { now_->fetch_add(seconds); }

  // Stops the server, runs `meanwhile` on its stopped storage, and starts it again on the same
  // folder and storage, its settings changed by `change`; the client follows it to its new port.
  void Restart(const std::function<void(ServerOptions&)>& change = {}, const std::function<void()>& meanwhile = {});

  // A URL-encoded form, exactly as the app posts it; the token is added first unless given.
  httplib::Result PostRaw(const std::string& file, const Fields& fields);
  // The answer read as JSON; a null document, and a test failure, when it is none.
  JsonDocument Post(const std::string& file, Fields fields, bool addToken = true);
  JsonDocument PostMultipart(const std::string& file, const httplib::MultipartFormDataItems& items);

  // Registers a user through signup.php and returns its id.
  std::string Register(const std::string& email, const std::string& password = "secret-pass");
  PlaceInfo Place(const std::string& name);  // a demo place read from the database
  std::vector<std::string> AllQrCodes();
  Database& Db();

  static Fields CheckinAt(const std::string& userId, double lat, double lng, const std::string& qr,
                          const std::string& placeId = "", const std::string& googlePlaceId = "");

  AbuseLimits limits_;  // a case sets its own before ServerFixture::SetUp
  std::shared_ptr<std::atomic<std::time_t>> now_ = std::make_shared<std::atomic<std::time_t>>(0);
  testsupport::DemoServer server_{"wm-server-test"};
  std::string dir_ = server_.Folder().string();  // the server's scratch folder; its data in dir_/data
  std::unique_ptr<Database> db_;
  std::unique_ptr<httplib::Client> client_;
};

}  // namespace server::testing

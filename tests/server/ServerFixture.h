#pragma once
// A real waymark-server on a loopback port with a fresh database in a temp folder, seeded
// with the demo data, on a clock the test sets; requests go over real HTTP.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/json/JsonValue.h"
#include "server/Database.h"
#include "server/WaymarkServer.h"
#include "tests/server/DemoData.h"
#include "tests/server/TestStorage.h"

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
  std::string dir_;
  std::unique_ptr<WaymarkServer> server_;
  std::shared_ptr<std::atomic<std::time_t>> now_ = std::make_shared<std::atomic<std::time_t>>(0);
  std::unique_ptr<TestStorage> storage_ = std::make_unique<TestStorage>();
  std::unique_ptr<Database> db_;
  std::unique_ptr<httplib::Client> client_;
};

}  // namespace server::testing

// Check-ins by QR code, collectible and calendar entry, and the check-in history.
#include "tests/server/ServerFixture.h"

namespace server::testing {
namespace {

// Turns metres into degrees of latitude. Adding 60 / 111195, about 0.00054, to a latitude moves
// the point 60 m north. The tests shift only the latitude, because a degree of longitude shrinks
// away from the equator and would need its own factor.
constexpr double kMetresPerDegreeLat = 111195.0;

// Gives each test a registered walker and a known place. The tests post to the server, read the
// answer, and then count the table's rows to see whether a refusal really left nothing behind.
class CheckinTest : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    // A skip in the base SetUp returns only from that function, so without this check the lines
    // below would go on to use a server that was not set up.
    if (IsSkipped()) return;
    user_ = Register("walker@example.com");
    pyramid_ = Place("Great Pyramid of Giza");
  }
  // Posts as user_ only; tests with a second walker call CheckinAt themselves. The field that is
  // filled picks the road: qr for a code, placeId for a collectible's id, googlePlaceId for the
  // calendar entry's place.
  JsonDocument Checkin(double lat, double lng, const std::string& qr, const std::string& placeId = "",
                       const std::string& googlePlaceId = "") {
    return Post("checkin.php", CheckinAt(user_, lat, lng, qr, placeId, googlePlaceId));
  }
  // Counts the rows of user_ alone, so another walker's check-ins never show here. -1 means the
  // query gave no row, which keeps a failed read apart from a true count of 0.
  int64_t StoredCheckins() {
    Statement st = Db().Prepare("SELECT COUNT(*) FROM checkins WHERE user_id = ?1");
    st.Bind(1, user_);
    return st.Step() ? st.Int(0) : -1;
  }
  std::string user_;
  PlaceInfo pyramid_;
};

TEST_F(CheckinTest, QrCheckinInsideTheRadiusCreditsThePlacesPoints) {
  // 60 m passes here and 150 m fails in the next test, so the two hold the server's radius between
  // those distances without fixing its exact value.
  JsonDocument answer = Checkin(pyramid_.lat + 60 / kMetresPerDegreeLat, pyramid_.lng, pyramid_.qr);
  ASSERT_EQ(answer["status_code"], "1") << answer.Dump();
  // The totals are read back through a fresh login, which shows that the points were stored and
  // not merely reported in the check-in's answer.
  JsonDocument login = Post("login.php", {{"email", "walker@example.com"}, {"password", "secret-pass"}});
  EXPECT_EQ(login["total_rewardpoint"], pyramid_.reward);
  EXPECT_EQ(login["total_checkin"], "1");
  EXPECT_EQ(login["used_category"], 1);
  EXPECT_EQ(StoredCheckins(), 1);
}

TEST_F(CheckinTest, QrCheckinOutsideTheRadiusIsRefused) {
  JsonDocument answer = Checkin(pyramid_.lat + 150 / kMetresPerDegreeLat, pyramid_.lng, pyramid_.qr);
  EXPECT_EQ(answer["status_code"], "0");
  // A missing message becomes an empty string, in which nothing is found, so the expectation fails
  // cleanly instead of reading an absent value.
  EXPECT_NE(answer["message"].String().value_or("").find("too far"), std::string::npos);
  EXPECT_EQ(StoredCheckins(), 0);
}

TEST_F(CheckinTest, ThePhonesRadiusCannotWidenTheProofOfPresence) {
  // The walker stands 1000 m away and claims a radius of 100000. The loop only overwrites the
  // radius field that CheckinAt already sends; it adds none.
  Fields fields = CheckinAt(user_, pyramid_.lat + 1000 / kMetresPerDegreeLat, pyramid_.lng, pyramid_.qr);
  for (auto& [name, value] : fields) {
    if (name == "radius") value = "100000";
  }
  EXPECT_EQ(Post("checkin.php", fields)["status_code"], "0");
}

TEST_F(CheckinTest, OneCheckinPerPlaceAndDay) {
  ASSERT_EQ(Checkin(pyramid_.lat, pyramid_.lng, pyramid_.qr)["status_code"], "1");
  JsonDocument twice = Checkin(pyramid_.lat, pyramid_.lng, pyramid_.qr);
  EXPECT_EQ(twice["status_code"], "0");
  EXPECT_NE(twice["message"].String().value_or("").find("already"), std::string::npos);
  // The calendar road to the same place counts as the same day's visit.
  EXPECT_EQ(Checkin(pyramid_.lat, pyramid_.lng, "", "", pyramid_.id)["status_code"], "0");
  AdvanceDays(1);
  EXPECT_EQ(Checkin(pyramid_.lat, pyramid_.lng, pyramid_.qr)["status_code"], "1");
  // Five tries would be too many to expect here: of the four made, the two refused on the first
  // day leave no row, so the first visit and the next day's make 2.
  EXPECT_EQ(StoredCheckins(), 2);
}

// A place's id and position are public, so its id alone proves nothing: the calendar road
// counts only while this user's booked hour there runs (give or take a few minutes).
TEST_F(CheckinTest, CalendarCheckinNeedsTheUsersBookingRunningNow) {
  const PlaceInfo karnak = Place("Karnak Temple");
  const std::string other = Register("other@example.com");
  Fields order{{"user_id", user_},      {"place_id", karnak.id}, {"date", "2030-6-15"},
               {"start_time", "11:00"}, {"end_time", "12:00"},   {"type", "category"}};
  ASSERT_EQ(Post("placeorder.php", order)["status_code"], "1");
  struct Case {
    const char* what;
    int hour, minute;
    std::string user;
    const char* status;
  };
  // The accepted case must stay last: a place takes one check-in a day, so a success earlier in
  // the table would change why later rows are refused. For the 11:00 to 12:00 booking, 10:52 is 8
  // minutes early and passes, while 10:20 is 40 early and 12:15 is 15 late, and both fail.
  const Case cases[] = {
      {"forty minutes early", 10, 20, user_, "0"},
      {"another user's booking", 11, 30, other, "0"},
      {"after the hour and its margin", 12, 15, user_, "0"},
      {"a few minutes early", 10, 52, user_, "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetNow(2030, 6, 15, c.hour, c.minute);
    JsonDocument answer = Post("checkin.php", CheckinAt(c.user, karnak.lat, karnak.lng, "", "", karnak.id));
    EXPECT_EQ(answer["status_code"], c.status) << answer.Dump();
    // Wrapped in a std::string because comparing two const char* with == would compare addresses,
    // not text.
    if (std::string(c.status) == "0") {
      EXPECT_NE(answer["message"].String().value_or("").find("time slot you booked"), std::string::npos);
    }
  }
  // A QR place cannot be reached by its public id either, without a booking.
  EXPECT_EQ(Checkin(pyramid_.lat, pyramid_.lng, "", "", pyramid_.id)["status_code"], "0");
  EXPECT_EQ(StoredCheckins(), 1);
}

TEST_F(CheckinTest, NobodyTravelsFasterThanAFastTrain) {
  const PlaceInfo sphinx = Place("Great Sphinx of Giza");
  const PlaceInfo karnak = Place("Karnak Temple");  // about 500 km from Giza
  ASSERT_EQ(Checkin(pyramid_.lat, pyramid_.lng, pyramid_.qr)["status_code"], "1");
  // Next door, at once: within the noise of two positions.
  ASSERT_EQ(Checkin(sphinx.lat, sphinx.lng, sphinx.qr)["status_code"], "1");

  // About 500 km in half an hour would be 1000 km/h, far above the 300 km/h that the refusal
  // names.
  Advance(30 * 60);
  JsonDocument flown = Checkin(karnak.lat, karnak.lng, karnak.qr);
  EXPECT_EQ(flown["status_code"], "0");
  const std::string message = StringOf(flown["message"]);
  EXPECT_NE(message.find("300 km/h"), std::string::npos) << message;
  EXPECT_NE(message.find("30 min ago"), std::string::npos) << message;

  Advance(2 * 3600);  // two and a half hours: 200 km/h
  EXPECT_EQ(Checkin(karnak.lat, karnak.lng, karnak.qr)["status_code"], "1");
  // Pyramid, Sphinx and the second Karnak try. The refused try left no row, so the later one is
  // still measured from the Sphinx, two and a half hours back.
  EXPECT_EQ(StoredCheckins(), 3);
}

// Each request is sent from the pyramid's own position, so distance cannot be the reason for
// refusal. The three cases are a code that no place has, no identifier at all, and a code together
// with a collectible's id.
TEST_F(CheckinTest, UnknownQrAndAmbiguousRequestsAreRefused) {
  EXPECT_EQ(Checkin(pyramid_.lat, pyramid_.lng, "WAYMARK-great-pyramid-000000")["status_code"], "0");
  EXPECT_EQ(Checkin(pyramid_.lat, pyramid_.lng, "")["status_code"], "0");
  EXPECT_EQ(Checkin(pyramid_.lat, pyramid_.lng, pyramid_.qr, "1")["status_code"], "0");
  EXPECT_EQ(StoredCheckins(), 0);
}

TEST_F(CheckinTest, CollectibleCheckinMarksItCollected) {
  std::string id, name;
  double lat = 0, lng = 0;
  {
    // Scoped: an unfinished statement would keep this connection on its old snapshot.
    Statement st = Db().Prepare("SELECT id, lat, lng, name FROM collectibles ORDER BY id LIMIT 1");
    ASSERT_TRUE(st.Step());
    id = std::to_string(st.Int(0));
    lat = st.Real(1);
    lng = st.Real(2);
    name = st.Text(3);
  }
  JsonDocument answer = Checkin(lat, lng, "", id);
  ASSERT_EQ(answer["status_code"], "1") << answer.Dump();
  // This statement stays open until the test ends, which is fine because the checks after it go
  // through Post and not through Db().
  Statement collected = Db().Prepare("SELECT times FROM collected WHERE user_id = ?1 AND collectible_id = ?2");
  collected.Bind(1, user_).Bind(2, static_cast<int64_t>(std::stoll(id)));
  ASSERT_TRUE(collected.Step());
  EXPECT_EQ(collected.Int(0), 1);

  // The range 0 to 100 is wider than the 64 collectibles, so one page holds them all and countOf
  // sees every entry.
  JsonDocument progress =
      Post("collectable_process.php", {{"user_id", user_}, {"sort", "A"}, {"start", "0"}, {"end", "100"}});
  ASSERT_EQ(progress["status_code"], "1");
  EXPECT_EQ(progress["used_collectable"], 1);
  EXPECT_EQ(progress["total_collectable"], 64);
  // Expects exactly one entry with a count other than "0", checks that it is the collectible taken
  // above, and returns its count as text. With no such entry it returns an empty string and the
  // withCount check fails.
  auto countOf = [&](const JsonValue& answer) {
    int withCount = 0;
    std::string count;
    for (const auto& entry : answer["data"]) {
      if (entry["count"] != "0") {
        ++withCount;
        EXPECT_EQ(entry["name"], name);
        count = StringOf(entry["count"]);
      }
    }
    EXPECT_EQ(withCount, 1);
    return count;
  };
  EXPECT_EQ(countOf(progress), "1");

  // The next day's collect of the same one counts again.
  AdvanceDays(1);
  ASSERT_EQ(Checkin(lat, lng, "", id)["status_code"], "1");
  JsonDocument again =
      Post("collectable_process.php", {{"user_id", user_}, {"sort", "A"}, {"start", "0"}, {"end", "100"}});
  ASSERT_EQ(again["status_code"], "1");
  // Stays at 1 while the entry's own count rises to 2: this total counts different collectibles,
  // not visits.
  EXPECT_EQ(again["used_collectable"], 1);
  EXPECT_EQ(countOf(again), "2");
}

TEST_F(CheckinTest, HistoryIsNewestFirstWithInclusiveRanges) {
  const char* names[] = {"Great Pyramid of Giza", "Great Sphinx of Giza", "Egyptian Museum",
                         "Cairo Tower",           "Khan el-Khalili",      "Al-Azhar Mosque"};
  for (const char* name : names) {
    PlaceInfo place = Place(name);
    ASSERT_EQ(Checkin(place.lat, place.lng, place.qr)["status_code"], "1") << name;
    // Moves the clock after each visit so that no two share a time; otherwise newest first would
    // not settle their order.
    now_->fetch_add(600);
  }
  // Both ends are included, so 0 to 4 gives five of the six visits. The oldest, the Great Pyramid,
  // is left at index 5 for the next page.
  JsonDocument page = Post("checkin_list.php", {{"user_id", user_}, {"start", "0"}, {"end", "4"}});
  ASSERT_EQ(page["status_code"], "1") << page.Dump();
  ASSERT_EQ(page["checkin_data"].Size(), 5u);
  ASSERT_EQ(page["map_data"].Size(), 5u);
  EXPECT_EQ(page["checkin_data"][0]["name"], "Al-Azhar Mosque");
  EXPECT_EQ(page["checkin_data"][4]["name"], "Great Sphinx of Giza");
  EXPECT_EQ(page["checkin_data"][0]["date"].String().value_or("").substr(0, 11), "2030-06-15 ");
  EXPECT_EQ(page["checkin_data"][0]["type"], "qr");
  // map_data runs in the same order as checkin_data, so index 4 is the Sphinx in both. The key is
  // spelled this way in the answer.
  EXPECT_EQ(page["map_data"][4]["lattitude"], "29.975268");
  // Counts the whole history, not the five entries of this page.
  EXPECT_EQ(page["total_checkin"], 6);
  EXPECT_TRUE(page["total_rewardpoint"].IsString());
  EXPECT_EQ(page["used_category"], 4);

  JsonDocument next = Post("checkin_list.php", {{"user_id", user_}, {"start", "5"}, {"end", "8"}});
  ASSERT_EQ(next["checkin_data"].Size(), 1u);
  EXPECT_EQ(next["checkin_data"][0]["name"], "Great Pyramid of Giza");
  // A range wholly past the end is a success with an empty list, not an error.
  JsonDocument end = Post("checkin_list.php", {{"user_id", user_}, {"start", "9"}, {"end", "12"}});
  EXPECT_EQ(end["status_code"], "1");
  EXPECT_EQ(end["checkin_data"].Size(), 0U);
}

TEST_F(CheckinTest, CategoryProgressCountsCheckinsPerCategory) {
  for (const char* name : {"Great Pyramid of Giza", "Red Pyramid", "Karnak Temple"}) {
    PlaceInfo place = Place(name);
    ASSERT_EQ(Checkin(place.lat, place.lng, place.qr)["status_code"], "1");
    Advance(3 * 3600);  // time to travel to the next one, Luxor included
  }
  // Another walker's visits, one to a category this user has never seen, count only for them.
  const std::string other = Register("other@example.com");
  for (const char* name : {"Egyptian Museum", "Cairo Tower"}) {
    PlaceInfo place = Place(name);
    ASSERT_EQ(Post("checkin.php", CheckinAt(other, place.lat, place.lng, place.qr))["status_code"], "1");
  }
  PlaceInfo karnak = Place("Karnak Temple");
  // Three hours for roughly 500 km is about 167 km/h, under the travel limit. This visit shares a
  // category with user_, whose count for Temples must still be "1" below.
  Advance(3 * 3600);
  ASSERT_EQ(Post("checkin.php", CheckinAt(other, karnak.lat, karnak.lng, karnak.qr))["status_code"], "1");
  JsonDocument progress =
      Post("category_progress.php", {{"user_id", user_}, {"sort", "A"}, {"start", "0"}, {"end", "100"}});
  ASSERT_EQ(progress["status_code"], "1") << progress.Dump();
  EXPECT_EQ(progress["total_category"], 6);
  EXPECT_EQ(progress["used_category"], 2);
  // Keyed by name so that the counts do not depend on the order. A category absent from the answer
  // would read as an empty string here, so the "0" for Museums also proves that unvisited
  // categories are listed.
  std::map<std::string, std::string> counts;
  for (const auto& entry : progress["data"]) {
    counts[StringOf(entry["name"])] = StringOf(entry["count"]);
    EXPECT_NE(entry["dark_image"], entry["light_image"]);
  }
  EXPECT_EQ(counts["Pyramids and Tombs"], "2");
  EXPECT_EQ(counts["Temples"], "1");
  EXPECT_EQ(counts["Museums"], "0");
  EXPECT_EQ(progress["data"][0]["name"], "Cities and Markets");  // A to Z
}

}  // namespace
}  // namespace server::testing

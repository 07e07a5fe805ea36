// Decoding the backend's answers into their records, on answers shaped like the backend's.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/backend/Fulluserdata.h"
#include "app/backend/PlaceType.h"
#include "app/backend/ResponseRecords.h"

namespace app {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Compares every (actual, expected) pair and names the failing index.
void ExpectTexts(const Pairs& pairs) {
  // Indexes count from 0, so "field #2" in ExpectUser is the surname. EXPECT_EQ does not stop the
  // loop, so one run reports all the differing fields.
  for (std::size_t i = 0; i < pairs.size(); ++i) EXPECT_EQ(pairs[i].first, pairs[i].second) << "field #" << i;
}

// A body that does not decode is recorded as a failure, but the test carries on with a
// default-constructed R. That is why callers that index into a list first check its size with an
// ASSERT. It suits bodies expected to decode; the failure tests call FromJson directly.
template <class R>
R MustDecode(std::string_view body) {
  auto record = FromJson<R>(body);
  // The streamed error text is evaluated only when the check fails, so error() is not asked of a
  // record that decoded.
  EXPECT_TRUE(record) << record.error();
  return std::move(record).value_or(R{});
}

// A complete JSON object, ready to stand as an element of a "data" array. ExpectUser repeats its
// values, so the two must change together.
constexpr const char* kUserJson = R"({"id":"17","firstname":"Mona","surname":"Adel","birthdate":"12-03-1990",
  "gender":"Female","phone_number":"01012345678","email":"mona@example.com","password":"not-in-logs",
  "profile_photo":"http://127.0.0.1/img/17.png","address":"5 Nile St, Cairo","profession":"Engineer",
  "relationship_status":"Single","created_at":"2020-05-07 09:30:00"})";

// Covers all thirteen keys of kUserJson, so a key bound to the wrong member shows up whichever
// response carried the user.
void ExpectUser(const Datum& d) {
  ExpectTexts({{d.id, "17"},
               {d.firstname, "Mona"},
               {d.surname, "Adel"},
               {d.birthdate, "12-03-1990"},
               {d.gender, "Female"},
               {d.phone_number, "01012345678"},
               {d.email, "mona@example.com"},
               {d.password, "not-in-logs"},
               {d.profile_photo, "http://127.0.0.1/img/17.png"},
               {d.address, "5 Nile St, Cairo"},
               {d.profession, "Engineer"},
               {d.relationship_status, "Single"},
               {d.created_at, "2020-05-07 09:30:00"}});
}

// Also a complete object; it is spliced in as the value of a "category" key.
constexpr const char* kCategoryJson =
    R"({"category_name":"Museums","category_dark_image":"http://127.0.0.1/c/d.png","category_light_image":"http://127.0.0.1/c/l.png"})";

void ExpectCategory(const Category& c) {
  ExpectTexts({{c.category_name, "Museums"},
               {c.category_dark_image, "http://127.0.0.1/c/d.png"},
               {c.category_light_image, "http://127.0.0.1/c/l.png"}});
}

// Adds no separators: commas, brackets and closing braces have to be part of the fragments. Taking
// std::string lets raw literals and the shared JSON constants be mixed in one list.
std::string Join(std::initializer_list<std::string> parts) {
  std::string out;
  for (const auto& p : parts) out += p;
  return out;
}

// Records of the user.

TEST(UserRecordsTest, LoginResponse) {
  // The first fragment ends inside an open "data" array, kUserJson becomes its single element, and
  // the last fragment closes the array and the root. The check-in total is quoted while the other
  // totals are plain numbers, matching a text member among integer ones.
  auto r = MustDecode<LoginResponse>(Join({R"({"status_code":"1","message":"Login Successfully","total_rewardpoint":40,
      "total_checkin":"12","total_category":8,"used_category":3,"total_collectable":20,"used_collectable":5,"data":[)",
                                           kUserJson, "]}"}));
  ExpectTexts({{r.status_code, "1"}, {r.message, "Login Successfully"}, {r.total_checkin, "12"}});
  EXPECT_EQ(r.total_rewardpoint, 40);
  EXPECT_EQ(r.total_category, 8);
  EXPECT_EQ(r.used_category, 3);
  EXPECT_EQ(r.total_collectable, 20);
  EXPECT_EQ(r.used_collectable, 5);
  // Stops the test here if the list is empty, since the next line indexes into it.
  ASSERT_EQ(r.data.size(), 1u);
  ExpectUser(r.data[0]);
}

// A refusal is still a well-formed answer, so decoding succeeds and the caller has to look at
// status_code. The totals are absent from this body: the integer one reads as 0 and the text one
// as empty.
TEST(UserRecordsTest, LoginRefusedHasEmptyData) {
  auto r = MustDecode<LoginResponse>(R"({"status_code":"0","message":"Invalid email or password","data":[]})");
  EXPECT_EQ(r.status_code, "0");
  EXPECT_EQ(r.message, "Invalid email or password");
  EXPECT_TRUE(r.data.empty());
  EXPECT_EQ(r.total_rewardpoint, 0);
  EXPECT_EQ(r.total_checkin, "");
}

// Carries the same user object as a login but no totals, so the user decoding is checked through a
// second record type.
TEST(UserRecordsTest, RegisterResponse) {
  auto r =
      MustDecode<RegisterResponse>(Join({R"({"status_code":"1","message":"Registered","data":[)", kUserJson, "]}"}));
  ExpectTexts({{r.status_code, "1"}, {r.message, "Registered"}});
  ASSERT_EQ(r.data.size(), 1u);
  ExpectUser(r.data[0]);
}

// Three record types share one shape. One of them is given status "0", which shows that a refused
// request decodes just like an accepted one.
TEST(UserRecordsTest, StatusOnlyAnswers) {
  auto update = MustDecode<UpdateProfileResponse>(R"({"status_code":"1","message":"Profile updated"})");
  auto change = MustDecode<ChnagePassResponse>(R"({"status_code":"0","message":"Old password is wrong"})");
  auto order = MustDecode<OrderPlaceResponse>(R"({"status_code":"1","message":"Check in successfully"})");
  ExpectTexts({{update.status_code, "1"},
               {update.message, "Profile updated"},
               {change.status_code, "0"},
               {change.message, "Old password is wrong"},
               {order.status_code, "1"},
               {order.message, "Check in successfully"}});
}

// The first body holds both keys with different values, "0" and "1", so reading the wrong one
// would be noticed. In the second body only status_code is present, and status stays empty instead
// of falling back to it.
TEST(UserRecordsTest, ForgetPassReadsStatusAndIgnoresStatusCode) {
  auto r = MustDecode<ForgetPassResponse>(R"({"status_code":"0","status":"1","message":"Mail sent"})");
  EXPECT_EQ(r.status, "1");
  EXPECT_EQ(r.message, "Mail sent");
  auto without = MustDecode<ForgetPassResponse>(R"({"status_code":"1","message":"Unknown e-mail"})");
  EXPECT_EQ(without.status, "");
}

// Records of places and search.

constexpr const char* kPlaceJson = R"({"id":"3","name":"Egyptian Museum","dark_image":"http://127.0.0.1/p/3d.png",
  "light_image":"http://127.0.0.1/p/3l.png","lattitude":"30.04783","longitude":"31.23366","address":"Tahrir Square",
  "description":"Antiquities","qr":"place-3","ar":"http://127.0.0.1/ar/3.png","reward_point":"10","status":"1",
  "place_type":"1","created_at":"2020-01-01 10:00:00","updated_at":"2020-02-01 11:00:00","category":)";

// Leaves the category out because kPlaceJson breaks off right after the "category" key; whoever
// uses that text must append a value and the closing brace. The callers append an object in one
// test and null in another, and check the category themselves where it matters.
void ExpectPlace(const SearchData& s) {
  ExpectTexts({{s.id, "3"},
               {s.name, "Egyptian Museum"},
               {s.dark_image, "http://127.0.0.1/p/3d.png"},
               {s.light_image, "http://127.0.0.1/p/3l.png"},
               {s.lattitude, "30.04783"},
               {s.longitude, "31.23366"},
               {s.address, "Tahrir Square"},
               {s.description, "Antiquities"},
               {s.qr, "place-3"},
               {s.ar, "http://127.0.0.1/ar/3.png"},
               {s.reward_point, "10"},
               {s.status, "1"},
               {s.place_type, "1"},
               {s.created_at, "2020-01-01 10:00:00"},
               {s.updated_at, "2020-02-01 11:00:00"}});
}

TEST(PlaceRecordsTest, CategoryResponseWithNestedCategoryInOrder) {
  // The third fragment begins with the brace that closes the first place, then adds two short
  // places with just an id and a name. Ids 3, 4 and 5 must come out in that order.
  auto r =
      MustDecode<CategoryResponse>(Join({R"({"status_code":"1","message":"found","data":[)", kPlaceJson, kCategoryJson,
                                         R"(},{"id":"4","name":"Cairo Tower"},{"id":"5","name":"Al-Azhar Park"}]})"}));
  ExpectTexts({{r.status_code, "1"}, {r.message, "found"}});
  ASSERT_EQ(r.data.size(), 3u);
  ExpectPlace(r.data[0]);
  ExpectCategory(r.data[0].category);
  ExpectTexts(
      {{r.data[1].id, "4"}, {r.data[1].name, "Cairo Tower"}, {r.data[2].id, "5"}, {r.data[2].name, "Al-Azhar Park"}});
}

// A category can be missing in two ways, as an explicit null or as an absent key, and neither may
// cost the rest of the place its values.
TEST(PlaceRecordsTest, SearchDataWithoutCategoryStillDecodes) {
  // The tail closes four things in turn: null is the category's value, then come the end of the
  // place, of the list and of the root.
  auto r = MustDecode<CategoryResponse>(
      Join({R"({"status_code":"1","message":"","data":[)", std::string(kPlaceJson) + "null}]}"}));
  ASSERT_EQ(r.data.size(), 1u);
  ExpectPlace(r.data[0]);
  // Decoded as the root object instead of a list element, so the same record type works at both
  // levels. The nested category is still there to read, with empty texts.
  auto noKey = MustDecode<SearchData>(R"({"id":"9","name":"No category","lattitude":"29.97","longitude":"31.13"})");
  ExpectTexts({{noKey.id, "9"},
               {noKey.name, "No category"},
               {noKey.lattitude, "29.97"},
               {noKey.longitude, "31.13"},
               {noKey.category.category_name, ""},
               {noKey.category.category_dark_image, ""}});
}

// Here "data" is a single object, unlike the lists in the other responses, and the record holds
// one Data rather than a vector.
TEST(PlaceRecordsTest, GooglePlaceAddResponseTakesOneObject) {
  auto r = MustDecode<GooglePlaceAddResponse>(R"({"status_code":"1","message":"Place added","data":{"place_id":"88",
      "user_id":"17","name":"Cafe Riche","g_place_id":"poi.123","dark_image":"http://127.0.0.1/d.png",
      "light_image":"http://127.0.0.1/l.png","reward_point":"5"}})");
  const Data& d = r.data;
  ExpectTexts({{r.status_code, "1"},
               {r.message, "Place added"},
               {d.place_id, "88"},
               {d.user_id, "17"},
               {d.name, "Cafe Riche"},
               {d.g_place_id, "poi.123"},
               {d.dark_image, "http://127.0.0.1/d.png"},
               {d.light_image, "http://127.0.0.1/l.png"},
               {d.reward_point, "5"}});
}

// A value of the wrong kind under "data" does not fail the decode. The neighbouring keys are still
// read and data keeps its empty defaults, so a caller sees status "1" with an empty place_id and
// cannot rely on the status alone.
TEST(PlaceRecordsTest, GooglePlaceAddResponseArrayDoesNotDecodeIntoData) {
  auto r = MustDecode<GooglePlaceAddResponse>(
      R"({"status_code":"1","message":"Place added","data":[{"place_id":"88","name":"Cafe Riche"}]})");
  EXPECT_EQ(r.status_code, "1");
  EXPECT_EQ(r.message, "Place added");
  EXPECT_EQ(r.data.place_id, "");
  EXPECT_EQ(r.data.name, "");
}

// Records of check-ins, calendar, booking and progress.

TEST(ActivityRecordsTest, CheckInListResponse) {
  // The two main totals have the opposite kinds to those of a login: total_rewardpoint is text
  // here and total_checkin a number. The body also has two separate lists, one for the map and one
  // for the check-ins, whose entries have different fields.
  auto r = MustDecode<CheckInListResponse>(Join({R"({"status_code":"1","message":"ok","total_rewardpoint":"40",
      "total_checkin":12,"total_fav_place":"2","total_category":8,"used_category":3,"total_collectable":20,
      "used_collectable":5,"map_data":[{"id":"3","name":"Egyptian Museum","lattitude":"30.04783","longitude":"31.23366"},
      {"id":"4","name":"Cairo Tower","lattitude":"30.04590","longitude":"31.22430"}],
      "checkin_data":[{"id":"100","name":"Egyptian Museum","dark_image":"d","light_image":"l","reward":"10",
      "date":"2020-05-07","type":"qr","category":)",
                                                 kCategoryJson, R"(},{"id":"101","name":"Cairo Tower"}]})"}));
  ExpectTexts({{r.status_code, "1"}, {r.message, "ok"}, {r.total_rewardpoint, "40"}, {r.total_fav_place, "2"}});
  EXPECT_EQ(r.total_checkin, 12);
  EXPECT_EQ(r.total_category, 8);
  EXPECT_EQ(r.used_category, 3);
  EXPECT_EQ(r.total_collectable, 20);
  EXPECT_EQ(r.used_collectable, 5);
  ASSERT_EQ(r.map_data.size(), 2u);
  // Values are taken from both entries, so a decoder that repeated the first one would be caught
  // by id "4" and its longitude.
  ExpectTexts({{r.map_data[0].id, "3"},
               {r.map_data[0].name, "Egyptian Museum"},
               {r.map_data[0].lattitude, "30.04783"},
               {r.map_data[0].longitude, "31.23366"},
               {r.map_data[1].id, "4"},
               {r.map_data[1].longitude, "31.22430"}});
  ASSERT_EQ(r.checkin_data.size(), 2u);
  const CheckinData& c = r.checkin_data[0];
  ExpectTexts({{c.id, "100"},
               {c.name, "Egyptian Museum"},
               {c.dark_image, "d"},
               {c.light_image, "l"},
               {c.reward, "10"},
               {c.date, "2020-05-07"},
               {c.type, "qr"},
               {r.checkin_data[1].id, "101"}});
  // Checked on the first entry; the second has no category key at all and must still decode.
  ExpectCategory(c.category);
}

TEST(ActivityRecordsTest, CalenderApiResponse) {
  // The date "2020-5-7" and the time "9:30" have no leading zeros and must come through exactly
  // so: these members hold the text as sent, with no date parsing or padding on the way.
  auto r = MustDecode<CalenderApiResponse>(Join({R"({"status_code":"1","message":"ok","checkin_data":[{"id":"7",
      "name":"Egyptian Museum","place_id":"3","dark_image":"d","light_image":"l","date":"2020-5-7","start_time":"9:30",
      "end_time":"10:30","day":"Thursday","status":"0","category":)",
                                                 kCategoryJson, "}]}"}));
  ASSERT_EQ(r.checkin_data.size(), 1u);
  const CalenderCheckinData& c = r.checkin_data[0];
  ExpectTexts({{r.status_code, "1"},
               {r.message, "ok"},
               {c.id, "7"},
               {c.name, "Egyptian Museum"},
               {c.place_id, "3"},
               {c.dark_image, "d"},
               {c.light_image, "l"},
               {c.date, "2020-5-7"},
               {c.start_time, "9:30"},
               {c.end_time, "10:30"},
               {c.day, "Thursday"},
               {c.status, "0"}});
  ExpectCategory(c.category);
}

TEST(ActivityRecordsTest, CheckAvailabilityResponse) {
  // The current slot sits in the middle: with 9:30 as current, first and second are 7:30 and 8:30,
  // third and fourth 10:30 and 11:30. Each time has its own sign key, and the time texts all
  // differ, so crossed keys show up.
  auto r = MustDecode<CheckAvailabilityResponse>(R"({"status_code":"1","message":"Available","first_slot":"7:30",
      "first_slot_sign":"low","second_slot":"8:30","second_slot_sign":"medium","current_slot":"9:30",
      "current_slot_sign":"high","third_slot":"10:30","third_slot_sign":"low","fourth_slot":"11:30","fourth_slot_sign":"full"})");
  ExpectTexts({{r.status_code, "1"},
               {r.message, "Available"},
               {r.first_slot, "7:30"},
               {r.first_slot_sign, "low"},
               {r.second_slot, "8:30"},
               {r.second_slot_sign, "medium"},
               {r.current_slot, "9:30"},
               {r.current_slot_sign, "high"},
               {r.third_slot, "10:30"},
               {r.third_slot_sign, "low"},
               {r.fourth_slot, "11:30"},
               {r.fourth_slot_sign, "full"}});
}

TEST(ActivityRecordsTest, CategoryProgressResponse) {
  // used_category arrives quoted and is read into an integer as 3, while count stays text, so "0"
  // is compared as a string.
  auto r = MustDecode<CategoryProgressResponse>(R"({"status_code":"1","message":"ok","total_category":8,
      "used_category":"3","data":[{"id":"1","name":"Museums","count":"2","dark_image":"d1","light_image":"l1"},
      {"id":"2","name":"Parks","count":"0","dark_image":"d2","light_image":"l2"}]})");
  EXPECT_EQ(r.total_category, 8);
  EXPECT_EQ(r.used_category, 3);
  ASSERT_EQ(r.data.size(), 2u);
  ExpectTexts({{r.data[0].id, "1"},
               {r.data[0].name, "Museums"},
               {r.data[0].count, "2"},
               {r.data[0].dark_image, "d1"},
               {r.data[0].light_image, "l1"},
               {r.data[1].id, "2"},
               {r.data[1].name, "Parks"},
               {r.data[1].count, "0"}});
}

TEST(ActivityRecordsTest, CollProgress) {
  // The entry lists its name before its id, so matching goes by key and not by position.
  auto r = MustDecode<CollProgress>(R"({"status_code":"1","message":"ok","total_collectable":20,"used_collectable":5,
      "data":[{"name":"Golden Scarab","id":"11","count":"1","dark_image":"d","light_image":"l"}]})");
  EXPECT_EQ(r.total_collectable, 20);
  EXPECT_EQ(r.used_collectable, 5);
  ASSERT_EQ(r.data.size(), 1u);
  ExpectTexts({{r.data[0].name, "Golden Scarab"},
               {r.data[0].id, "11"},
               {r.data[0].count, "1"},
               {r.data[0].dark_image, "d"},
               {r.data[0].light_image, "l"}});
}

// The mixed kinds of the two totals: each record reads both kinds either way round.
TEST(LenientKindsTest, TotalsOfEitherKind) {
  auto login = MustDecode<LoginResponse>(R"({"status_code":"1","total_checkin":"12","total_rewardpoint":40})");
  EXPECT_EQ(login.total_checkin, "12");
  EXPECT_EQ(login.total_rewardpoint, 40);
  auto list = MustDecode<CheckInListResponse>(R"({"status_code":"1","total_checkin":12,"total_rewardpoint":"40"})");
  EXPECT_EQ(list.total_checkin, 12);
  EXPECT_EQ(list.total_rewardpoint, "40");
  // And the other way round.
  auto swapped = MustDecode<LoginResponse>(R"({"total_checkin":12,"total_rewardpoint":"40"})");
  // The same record takes both forms of each total: the number 12 becomes the text "12", and the
  // text "40" becomes the number 40.
  EXPECT_EQ(swapped.total_checkin, "12");
  EXPECT_EQ(swapped.total_rewardpoint, 40);
}

// Numbers turned into text keep their written form, such as 30.04783 with its five decimals and
// -0.5 with its sign and leading zero. In the other direction a text must be a number as a whole:
// "3x" gives 0, not 3, and "eight" gives 0 without failing the decode.
TEST(LenientKindsTest, NumbersInTextFieldsAndTextsInIntegerFields) {
  auto place = MustDecode<SearchData>(R"({"id":3,"lattitude":30.04783,"longitude":-0.5,"reward_point":10})");
  ExpectTexts({{place.id, "3"}, {place.lattitude, "30.04783"}, {place.longitude, "-0.5"}, {place.reward_point, "10"}});
  auto progress = MustDecode<CategoryProgressResponse>(R"({"total_category":"eight","used_category":"3x"})");
  EXPECT_EQ(progress.total_category, 0);
  EXPECT_EQ(progress.used_category, 0);
}

// Unknown keys are skipped whatever they hold, here an object and an array. Key matching is
// case-sensitive: "Message" comes after "message" and must not overwrite it.
TEST(LenientKindsTest, ExtraKeysAreIgnored) {
  auto r = MustDecode<OrderPlaceResponse>(
      R"({"debug":{"sql":"SELECT 1"},"status_code":"1","extra":[1,2],"message":"Booked","Message":"other"})");
  EXPECT_EQ(r.status_code, "1");
  EXPECT_EQ(r.message, "Booked");
}

// An empty object is a valid answer. The record does not tell an absent total from one sent as 0,
// nor an absent text from an empty one.
TEST(LenientKindsTest, MissingKeysGiveEmptyAndZero) {
  auto r = MustDecode<CheckInListResponse>("{}");
  ExpectTexts({{r.status_code, ""}, {r.message, ""}, {r.total_rewardpoint, ""}, {r.total_fav_place, ""}});
  EXPECT_EQ(r.total_checkin, 0);
  EXPECT_EQ(r.used_collectable, 0);
  EXPECT_TRUE(r.map_data.empty());
  EXPECT_TRUE(r.checkin_data.empty());
}

TEST(LenientKindsTest, UnicodeTextIsKept) {
  auto r = MustDecode<CategoryResponse>(
      R"({"status_code":"1","message":"\u062a\u0645","data":[{"name":"المتحف المصري","address":"Caf\u00e9 ☕ 😀"}]})");
  EXPECT_EQ(r.message, "\xd8\xaa\xd9\x85");
  ASSERT_EQ(r.data.size(), 1u);
  EXPECT_EQ(r.data[0].name, "المتحف المصري");
  EXPECT_EQ(r.data[0].address, "Café ☕ 😀");
}

TEST(FailureTest, HtmlErrorPageFailsWithError) {
  // Calls FromJson directly, since MustDecode would count the expected failure as a failed test.
  auto r = FromJson<LoginResponse>(
      "<!DOCTYPE html>\n<html><head><title>500 Internal Server Error</title></head>"
      "<body><h1>Internal Server Error</h1></body></html>");
  EXPECT_FALSE(r);
  EXPECT_FALSE(r.error().empty());
}

TEST(FailureTest, EveryRecordRefusesABodyThatIsNoObject) {
  // Four different ways to be no object: valid JSON of another kind, an empty body, a body cut off
  // after a key, and plain text. The leniency of the tests above applies to members; at the root,
  // a wrong kind is an error. The texts are stored as strings of their own, so they outlive the
  // temporary results.
  const std::string errors[] = {FromJson<CategoryResponse>("[]").error(), FromJson<CollProgress>("").error(),
                                FromJson<GooglePlaceAddResponse>("{\"status_code\":").error(),
                                FromJson<CheckAvailabilityResponse>("Warning: mysqli_connect()").error()};
  for (const std::string& e : errors) EXPECT_FALSE(e.empty()) << "each is a failure that says why";
}

TEST(AppRecordsTest, FulluserdataKeepsConstructorOrder) {
  auto login = MustDecode<LoginResponse>(Join({R"({"status_code":"1","total_rewardpoint":40,"total_checkin":"12",
      "total_category":8,"used_category":3,"total_collectable":20,"used_collectable":5,"data":[)",
                                               kUserJson, "]}"}));
  ASSERT_FALSE(login.data.empty());
  // The arguments are positional and mostly integers, so the compiler would accept two of them
  // swapped. The values 40, "12", 8, 3, 20 and 5 all differ, which makes a swap visible in the
  // checks below.
  Fulluserdata user(login.data[0], login.total_rewardpoint, login.total_checkin, login.total_category,
                    login.used_category, login.total_collectable, login.used_collectable);
  ExpectUser(user._data);
  EXPECT_EQ(user.total_rewardpoint, 40);
  EXPECT_EQ(user.total_checkin, "12");
  EXPECT_EQ(user.total_category, 8);
  EXPECT_EQ(user.used_category, 3);
  EXPECT_EQ(user.total_collectable, 20);
  EXPECT_EQ(user.used_collectable, 5);

  // The check-in total is text, so a zero for it is passed as "0", unlike the integer totals
  // beside it.
  Fulluserdata registered(login.data[0], 0, "0", 0, 0, 0, 0);
  EXPECT_EQ(registered.total_checkin, "0");
  Fulluserdata none;
  EXPECT_EQ(none._data.id, "");
  EXPECT_EQ(none.total_rewardpoint, 0);
}

TEST(AppRecordsTest, PlaceTypeValues) {
  // Checked while compiling, so a different underlying size stops the build before any test runs.
  static_assert(sizeof(PlaceType) == 4);
  // Pins the numeric values, so reordering the enumerators or inserting one in front fails here.
  EXPECT_EQ(static_cast<int>(PlaceType::GoogleMapPlace), 0);
  EXPECT_EQ(static_cast<int>(PlaceType::CalegoryPlace), 1);
}

}  // namespace
}  // namespace app

// Every endpoint's answer, byte for byte: the app and the data it keeps read these texts as
// they stand (key order, number text, escaping), so a change in how answers are written must
// leave them alone. One user walks through the endpoints on the demo data at a fixed time; the
// ids made at random are replaced by names before the comparison.
#include <map>
#include <string>
#include <vector>

#include "server/core/DemoAccount.h"
#include "tests/server/ServerFixture.h"

namespace server::testing {
namespace {

class AnswerBytes : public ServerFixture {
 protected:
  // Changes only the address written into answers. The requests themselves still go through the
  // fixture's client.
  void Configure(ServerOptions& options) override {
    // Picture URLs name the address; the port would differ from run to run.
    options.publicUrl = "http://waymark.test";
  }
};

// Works in place from left to right and is used to swap the random ids for fixed names.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  // Needed in practice: the user's id is still empty while the exchanges before the sign-up run.
  // Empty text is found at any position, so the loop would insert the name at 0, find empty text
  // again right behind it, and never end.
  if (from.empty()) return;
  // The search goes on behind the inserted text, so a replacement that contains the searched text
  // is not replaced again. With "a" to "aa", "ba" becomes "baa" and the search resumes at position
  // 3, the end.
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// What each exchange answered, recorded when the answers were built as a tree and dumped.
const std::
    map<std::string, std::string>
        kRecorded =
            {
                {"login",
                 R"json({"data":[{"address":"Tahrir Square, Cairo","birthdate":"01-01-1990","created_at":"2030-06-15 10:20:00","email":"demo@waymark.test","firstname":"Demo","gender":"Male","id":"<demo>","password":"","phone_number":"+20 100 000 0000","profession":"Traveller","profile_photo":"","relationship_status":"Single","surname":"Explorer"}],"message":"Login successful","status_code":"1","total_category":6,"total_checkin":"0","total_collectable":64,"total_rewardpoint":0,"used_category":0,"used_collectable":0})json"},
                {"wrong password", R"json({"message":"Invalid e-mail address or password","status_code":"0"})json"},
                {"login without fields",
                 R"json({"message":"Please enter your e-mail address and password","status_code":"0"})json"},
                {"signup",
                 R"json({"data":[{"address":"Cairo \\ Giza","birthdate":"01-02-1990","created_at":"2030-06-15 10:20:00","email":"Pin@Example.com","firstname":"Pin","gender":"Other","id":"<user>","password":"","phone_number":"0100","profession":"Tester\ttab","profile_photo":"","relationship_status":"Single","surname":"Ned \"Quote\""}],"message":"Registration successful","status_code":"1"})json"},
                {"signup taken",
                 R"json({"message":"This e-mail address is already registered","status_code":"0"})json"},
                {"forgot",
                 R"json({"message":"If this e-mail address belongs to an account, password reset instructions have been sent to it","status":"1","status_code":"1"})json"},
                {"forgot empty",
                 R"json({"message":"Please enter your e-mail address","status":"0","status_code":"0"})json"},
                {"search",
                 R"json({"data":[{"address":"Al Haram, Giza, Egypt — الهرم الأكبر","ar":"http://waymark.test/media/collectible_great-pyramid_1_ar.png","category":{"category_dark_image":"http://waymark.test/media/category_pyramids_dark.png","category_light_image":"http://waymark.test/media/category_pyramids_light.png","category_name":"Pyramids and Tombs"},"created_at":"2030-06-15 10:20:00","dark_image":"http://waymark.test/media/place_great-pyramid_dark.png","description":"The largest of the three pyramids of Giza, built for Khufu.","id":"1","lattitude":"29.979235","light_image":"http://waymark.test/media/place_great-pyramid_light.png","longitude":"31.134202","name":"Great Pyramid of Giza","place_type":"QR","qr":"","reward_point":"100","status":"1","updated_at":"2030-06-15 10:20:00"},{"address":"Dahshur, Giza, Egypt","ar":"http://waymark.test/media/collectible_red-pyramid_1_ar.png","category":{"category_dark_image":"http://waymark.test/media/category_pyramids_dark.png","category_light_image":"http://waymark.test/media/category_pyramids_light.png","category_name":"Pyramids and Tombs"},"created_at":"2030-06-15 10:20:00","dark_image":"http://waymark.test/media/place_red-pyramid_dark.png","description":"Sneferu's smooth-sided pyramid of red limestone.","id":"4","lattitude":"29.808889","light_image":"http://waymark.test/media/place_red-pyramid_light.png","longitude":"31.206111","name":"Red Pyramid","place_type":"QR","qr":"","reward_point":"60","status":"1","updated_at":"2030-06-15 10:20:00"},{"address":"Saqqara, Giza, Egypt","ar":"http://waymark.test/media/collectible_djoser_1_ar.png","category":{"category_dark_image":"http://waymark.test/media/category_pyramids_dark.png","category_light_image":"http://waymark.test/media/category_pyramids_light.png","category_name":"Pyramids and Tombs"},"created_at":"2030-06-15 10:20:00","dark_image":"http://waymark.test/media/place_djoser_dark.png","description":"The oldest stone pyramid, designed by Imhotep.","id":"3","lattitude":"29.871264","light_image":"http://waymark.test/media/place_djoser_light.png","longitude":"31.216382","name":"Step Pyramid of Djoser","place_type":"QR","qr":"","reward_point":"70","status":"1","updated_at":"2030-06-15 10:20:00"}],"message":"3 places found","status_code":"1"})json"},
                {"search Arabic",
                 R"json({"data":[{"address":"Al Haram, Giza, Egypt — الهرم الأكبر","ar":"http://waymark.test/media/collectible_great-pyramid_1_ar.png","category":{"category_dark_image":"http://waymark.test/media/category_pyramids_dark.png","category_light_image":"http://waymark.test/media/category_pyramids_light.png","category_name":"Pyramids and Tombs"},"created_at":"2030-06-15 10:20:00","dark_image":"http://waymark.test/media/place_great-pyramid_dark.png","description":"The largest of the three pyramids of Giza, built for Khufu.","id":"1","lattitude":"29.979235","light_image":"http://waymark.test/media/place_great-pyramid_light.png","longitude":"31.134202","name":"Great Pyramid of Giza","place_type":"QR","qr":"","reward_point":"100","status":"1","updated_at":"2030-06-15 10:20:00"}],"message":"1 places found","status_code":"1"})json"},
                {"search none", R"json({"message":"No place found for \"zz\"q\\\"","status_code":"0"})json"},
                {"search sortby",
                 R"json({"message":"Unknown sortby, expected category or collectable","status_code":"0"})json"},
                {"around QR",
                 R"json({"data":[{"address":"Al Haram, Giza, Egypt — الهرم الأكبر","ar":"http://waymark.test/media/collectible_great-pyramid_1_ar.png","category":{"category_dark_image":"http://waymark.test/media/category_pyramids_dark.png","category_light_image":"http://waymark.test/media/category_pyramids_light.png","category_name":"Pyramids and Tombs"},"created_at":"2030-06-15 10:20:00","dark_image":"http://waymark.test/media/place_great-pyramid_dark.png","description":"The largest of the three pyramids of Giza, built for Khufu.","id":"1","lattitude":"29.979235","light_image":"http://waymark.test/media/place_great-pyramid_light.png","longitude":"31.134202","name":"Great Pyramid of Giza","place_type":"QR","qr":"","reward_point":"100","status":"1","updated_at":"2030-06-15 10:20:00"},{"address":"Al Haram, Giza, Egypt","ar":"http://waymark.test/media/collectible_sphinx_1_ar.png","category":{"category_dark_image":"http://waymark.test/media/category_pyramids_dark.png","category_light_image":"http://waymark.test/media/category_pyramids_light.png","category_name":"Pyramids and Tombs"},"created_at":"2030-06-15 10:20:00","dark_image":"http://waymark.test/media/place_sphinx_dark.png","description":"The limestone lion with a human head that guards the Giza plateau.","id":"2","lattitude":"29.975268","light_image":"http://waymark.test/media/place_sphinx_light.png","longitude":"31.137569","name":"Great Sphinx of Giza","place_type":"QR","qr":"","reward_point":"80","status":"1","updated_at":"2030-06-15 10:20:00"},{"address":"Al Remayah, Giza, Egypt","ar":"http://waymark.test/media/collectible_grand-egyptian-museum_1_ar.png","category":{"category_dark_image":"http://waymark.test/media/category_museums_dark.png","category_light_image":"http://waymark.test/media/category_museums_light.png","category_name":"Museums"},"created_at":"2030-06-15 10:20:00","dark_image":"http://waymark.test/media/place_grand-egyptian-museum_dark.png","description":"The new museum near the pyramids, home of Tutankhamun's treasures.","id":"14","lattitude":"29.994722","light_image":"http://waymark.test/media/place_grand-egyptian-museum_light.png","longitude":"31.119444","name":"Grand Egyptian Museum","place_type":"QR","qr":"","reward_point":"80","status":"1","updated_at":"2030-06-15 10:20:00"}],"message":"3 QR places around you","status_code":"1"})json"},
                {"around AR",
                 R"json({"data":[{"address":"Al Haram, Giza, Egypt — الهرم الأكبر","ar":"http://waymark.test/media/collectible_great-pyramid_1_ar.png","category":{"category_dark_image":"http://waymark.test/media/category_pyramids_dark.png","category_light_image":"http://waymark.test/media/category_pyramids_light.png","category_name":"Pyramids and Tombs"},"created_at":"2030-06-15 10:20:00","dark_image":"http://waymark.test/media/collectible_great-pyramid_1_dark.png","description":"Collectible near Great Pyramid of Giza","id":"1","lattitude":"29.9793922","light_image":"http://waymark.test/media/collectible_great-pyramid_1_light.png","longitude":"31.1345163","name":"Golden Scarab of Great Pyramid of Giza","place_type":"AR","qr":"","reward_point":"10","status":"1","updated_at":"2030-06-15 10:20:00"},{"address":"Al Haram, Giza, Egypt — الهرم الأكبر","ar":"http://waymark.test/media/collectible_great-pyramid_2_ar.png","category":{"category_dark_image":"http://waymark.test/media/category_pyramids_dark.png","category_light_image":"http://waymark.test/media/category_pyramids_light.png","category_name":"Pyramids and Tombs"},"created_at":"2030-06-15 10:20:00","dark_image":"http://waymark.test/media/collectible_great-pyramid_2_dark.png","description":"Collectible near Great Pyramid of Giza","id":"2","lattitude":"29.9788071","light_image":"http://waymark.test/media/collectible_great-pyramid_2_light.png","longitude":"31.1339168","name":"Eye of Horus of Great Pyramid of Giza","place_type":"AR","qr":"","reward_point":"15","status":"1","updated_at":"2030-06-15 10:20:00"}],"message":"2 collectables around you","status_code":"1"})json"},
                {"around refused", R"json({"message":"Your position is not known yet","status_code":"0"})json"},
                {"update profile", R"json({"message":"Profile updated successfully","status_code":"1"})json"},
                {"update unknown", R"json({"message":"Unknown user","status_code":"0"})json"},
                {"change password wrong", R"json({"message":"The old password is not correct","status_code":"0"})json"},
                {"change password", R"json({"message":"Password changed successfully","status_code":"1"})json"},
                {"geocoder place",
                 R"json({"data":{"dark_image":"http://waymark.test/media/place_default_dark.png","g_place_id":"g1b32153b6bd600aa07ef1408","light_image":"http://waymark.test/media/place_default_light.png","name":"Café \"Riche\"","place_id":"33","reward_point":"10","user_id":"<user>"},"message":"Place registered","status_code":"1"})json"},
                {"geocoder place bad", R"json({"message":"The place's position is not valid","status_code":"0"})json"},
                {"slot",
                 R"json({"current_slot":"12:00-13:00","current_slot_sign":"green","first_slot":"11:00-12:00","first_slot_sign":"green","fourth_slot":"15:00-16:00","fourth_slot_sign":"green","message":"This time slot is available","second_slot":"13:00-14:00","second_slot_sign":"green","status_code":"1","third_slot":"14:00-15:00","third_slot_sign":"green"})json"},
                {"order",
                 R"json({"message":"Your visit to Karnak Temple on 2030-06-15 from 12:00 to 13:00 is booked","status_code":"1"})json"},
                {"order again", R"json({"message":"You have already booked this time slot","status_code":"0"})json"},
                {"calendar",
                 R"json({"checkin_data":[{"category":{"category_dark_image":"http://waymark.test/media/category_temples_dark.png","category_light_image":"http://waymark.test/media/category_temples_light.png","category_name":"Temples"},"dark_image":"http://waymark.test/media/place_karnak_dark.png","date":"2030-06-15","day":"Saturday","end_time":"13:00","id":"1","light_image":"http://waymark.test/media/place_karnak_light.png","name":"Karnak Temple","place_id":"6","start_time":"12:00","status":"booked"}],"message":"1 visits planned","status_code":"1"})json"},
                {"calendar empty",
                 R"json({"checkin_data":[],"message":"No visits planned this month","status_code":"1"})json"},
                {"checkin",
                 R"json({"message":"Checked in at Great Pyramid of Giza: 100 reward points","status_code":"1"})json"},
                {"checkin again",
                 R"json({"message":"You have already checked in at Great Pyramid of Giza today","status_code":"0"})json"},
                {"checkin far",
                 R"json({"message":"You are too far from Karnak Temple to check in (1112 m away, at most 100 m)","status_code":"0"})json"},
                {"history",
                 R"json({"checkin_data":[{"category":{"category_dark_image":"http://waymark.test/media/category_pyramids_dark.png","category_light_image":"http://waymark.test/media/category_pyramids_light.png","category_name":"Pyramids and Tombs"},"dark_image":"http://waymark.test/media/place_great-pyramid_dark.png","date":"2030-06-15 10:20:00","id":"1","light_image":"http://waymark.test/media/place_great-pyramid_light.png","name":"Great Pyramid of Giza","reward":"100","type":"qr"}],"map_data":[{"id":"1","lattitude":"29.979235","longitude":"31.134202","name":"Great Pyramid of Giza"}],"message":"1 check-ins","status_code":"1","total_category":6,"total_checkin":1,"total_collectable":64,"total_fav_place":"1","total_rewardpoint":"100","used_category":1,"used_collectable":0})json"},
                {"history past end",
                 R"json({"checkin_data":[],"map_data":[],"message":"No more check-ins","status_code":"1","total_category":6,"total_checkin":1,"total_collectable":64,"total_fav_place":"1","total_rewardpoint":"100","used_category":1,"used_collectable":0})json"},
                {"category progress",
                 R"json({"data":[{"count":"0","dark_image":"http://waymark.test/media/category_temples_dark.png","id":"2","light_image":"http://waymark.test/media/category_temples_light.png","name":"Temples"},{"count":"1","dark_image":"http://waymark.test/media/category_pyramids_dark.png","id":"1","light_image":"http://waymark.test/media/category_pyramids_light.png","name":"Pyramids and Tombs"},{"count":"0","dark_image":"http://waymark.test/media/category_nature_dark.png","id":"6","light_image":"http://waymark.test/media/category_nature_light.png","name":"Nature"},{"count":"0","dark_image":"http://waymark.test/media/category_museums_dark.png","id":"3","light_image":"http://waymark.test/media/category_museums_light.png","name":"Museums"}],"message":"1 of 6 categories visited","status_code":"1","total_category":6,"used_category":1})json"},
                {"collectable progress",
                 R"json({"data":[{"count":"0","dark_image":"http://waymark.test/media/collectible_abu-simbel_1_dark.png","id":"19","light_image":"http://waymark.test/media/collectible_abu-simbel_1_light.png","name":"Ankh of Life of Abu Simbel Temples"},{"count":"0","dark_image":"http://waymark.test/media/collectible_high-dam_1_dark.png","id":"59","light_image":"http://waymark.test/media/collectible_high-dam_1_light.png","name":"Ankh of Life of Aswan High Dam"},{"count":"0","dark_image":"http://waymark.test/media/collectible_qaitbay_1_dark.png","id":"51","light_image":"http://waymark.test/media/collectible_qaitbay_1_light.png","name":"Ankh of Life of Citadel of Qaitbay"}],"message":"0 of 64 collectables gathered","status_code":"1","total_collectable":64,"used_collectable":0})json"},
                {"progress sort", R"json({"message":"Unknown sort order, expected A or D","status_code":"0"})json"},
                {"login after",
                 R"json({"data":[{"address":"Cairo \\ Giza","birthdate":"01-02-1990","created_at":"2030-06-15 10:20:00","email":"Pin@Example.com","firstname":"Pia","gender":"Other","id":"<user>","password":"","phone_number":"0100","profession":"Tester\ttab","profile_photo":"","relationship_status":"Single","surname":"Ned \"Quote\""}],"message":"Login successful","status_code":"1","total_category":6,"total_checkin":"1","total_collectable":64,"total_rewardpoint":100,"used_category":1,"used_collectable":0})json"},
                {"unknown user", R"json({"message":"Unknown user, please log in again","status_code":"0"})json"},
                {"unknown form", R"json({"message":"Unknown address","status_code":"0"})json"},
                {"a GET of a form", R"json({"message":"Unknown address","status_code":"0"})json"},
                {"unknown path", R"json({"message":"Unknown address","status_code":"0"})json"},
                {"no picture", R"json({"message":"No such picture","status_code":"0"})json"},
                {"forgot invalid token", R"json({"message":"Invalid token","status":"0","status_code":"0"})json"},
                {"text not UTF-8", R"json({"message":"The request text is not valid UTF-8","status_code":"0"})json"},
};

// One request and the HTTP status it must get. The text expected in return is kept apart, in
// kRecorded, and is found by the exchange's name.
struct Exchange {
  // Both the label in failure output and the key into kRecorded, so it must match the key there
  // letter for letter. The name "signup" has a further role: its answer supplies the user's id.
  const char* what;
  // "POST" (a URL-encoded form under /api/, the token put first), "TEXT" (a form body under
  // /api/ sent as it stands) or "GET" (any path)
  const char* method;
  // For "POST" and "TEXT" this is the endpoint's name, to which /api/ is added. For "GET" it is
  // the complete path with its leading slash.
  std::string target;
  // For "POST" these are the form's fields without the token. For "TEXT" the first pair's value is
  // the complete body and its name is not used. A "GET" ignores them.
  Fields fields;
  // A refusal by an endpoint still comes with 200 and says so in status_code; 404 is expected for
  // unknown addresses, a form fetched with GET, and a missing picture.
  int status;
};

// The exchanges form one story and cannot be reordered freely: a second booking is refused because
// the first was made, and the last login shows the changed name, the new password and the points
// of the check-in. The story is split in two lists because the second needs the id that the
// sign-up in the first gives out.
TEST_F(AnswerBytes, EveryEndpointAnswersWithTheSameText) {
  // The demo user's id differs from run to run, so it is read from the database. The lambda lets
  // the result be const and gives empty text when there is no such row.
  const std::string demo = [&] {
    Statement st = Db().Prepare("SELECT id FROM users WHERE email = ?1");
    st.Bind(1, kDemoEmail);
    return st.Step() ? st.Text(0) : std::string();
  }();
  // With an empty id ReplaceAll would do nothing, and the failure would show up later as a
  // puzzling difference in the login answer.
  ASSERT_FALSE(demo.empty());
  // The "around" exchanges send this place's longitude as "lattitude" and its latitude as
  // "longitude", that is "31.134202" and "29.979235". The recorded answers list the places near
  // the pyramid, with the two values under their own names, so they hold for this crossed order.
  // With a radius of 3000 three QR places are found, with 300 two collectables.
  const PlaceInfo pyramid = Place("Great Pyramid of Giza");
  // Serves the booking and the refused check-in. That check-in is sent from 0.01 degrees further
  // north, and a hundredth of a degree of latitude is about 1112 m, the distance in the recorded
  // message and well over its limit of 100 m.
  const PlaceInfo karnak = Place("Karnak Temple");
  const Fields signup = {{"firstname", "Pin"},          {"surname", "Ned \"Quote\""},
                         {"birthdate", "01-02-1990"},   {"gender", "Other"},
                         {"phone_number", "0100"},      {"email", "Pin@Example.com"},
                         {"password", "pw-1"},          {"address", "Cairo \\ Giza"},
                         {"profession", "Tester\ttab"}, {"relationship_status", "Single"}};
  std::string user;  // set once the sign-up has answered

  // These run before any id is known, so none of them names a user. "forgot" spells the new
  // address in lower case, although it was registered with capitals. "search none" looks for a
  // text with a quote and a backslash, which the refusal repeats in escaped form. "around AR"
  // gives its type in small letters and still gets the collectables. "around refused" sends no
  // position.
  std::vector<Exchange> exchanges = {
      {"login", "POST", "login.php", {{"email", kDemoEmail}, {"password", kDemoPassword}}, 200},
      {"wrong password", "POST", "login.php", {{"email", kDemoEmail}, {"password", "nope"}}, 200},
      {"login without fields", "POST", "login.php", {}, 200},
      {"signup", "POST", "signup.php", signup, 200},
      {"signup taken", "POST", "signup.php", signup, 200},
      {"forgot", "POST", "forgotpassword.php", {{"email", "pin@example.com"}}, 200},
      {"forgot empty", "POST", "forgotpassword.php", {{"email", ""}}, 200},
      {"search", "POST", "getplacebyname.php", {{"sortby", "category"}, {"name", "pyramid"}}, 200},
      {"search Arabic", "POST", "getplacebyname.php", {{"sortby", "category"}, {"name", "الهرم"}}, 200},
      {"search none", "POST", "getplacebyname.php", {{"sortby", "category"}, {"name", "zz\"q\\"}}, 200},
      {"search sortby", "POST", "getplacebyname.php", {{"sortby", "other"}}, 200},
      {"around QR",
       "POST",
       "getplacebyname.php",
       {{"sortby", "collectable"},
        {"lattitude", std::to_string(pyramid.lng)},
        {"longitude", std::to_string(pyramid.lat)},
        {"radius", "3000"},
        {"collectable_Type", "QR"}},
       200},
      {"around AR",
       "POST",
       "getplacebyname.php",
       {{"sortby", "collectable"},
        {"lattitude", std::to_string(pyramid.lng)},
        {"longitude", std::to_string(pyramid.lat)},
        {"radius", "300"},
        {"collectable_Type", "ar"}},
       200},
      {"around refused", "POST", "getplacebyname.php", {{"sortby", "collectable"}}, 200},
  };
  // Sends a list in order and compares each answer. It captures by reference because it sets the
  // user's id during the first list and reads it during the second. An ASSERT in here leaves the
  // lambda and not the test: the rest of that list is skipped, but the test goes on after the
  // call.
  auto run = [&](std::vector<Exchange>& list) {
    for (Exchange& e : list) {
      SCOPED_TRACE(e.what);
      // Picks one of three ways to send and yields a single result for the checks below. It holds
      // no ASSERT, since those need a function that returns nothing.
      httplib::Result res = [&] {
        if (std::string(e.method) == "GET") return client_->Get(e.target.c_str());
        // A form body sent as it stands, token and all.
        if (std::string(e.method) == "TEXT") {
          // The body must not be built from fields here: one exchange needs a wrong token and the
          // other a raw %FF, and the usual path would put the right token in front. An empty field
          // list would make at(0) throw.
          return client_->Post(("/api/" + e.target).c_str(), e.fields.at(0).second,
                               "application/x-www-form-urlencoded");
        }
        // A copy, so that the token does not end up in the exchange itself.
        Fields fields = e.fields;
        // The token goes in as the first pair, ahead of the exchange's own fields.
        fields.insert(fields.begin(), {"token", kDefaultToken});
        return PostRaw(e.target, fields);
      }();
      // The result is empty when no answer arrived at all, and the lines below read through it.
      ASSERT_TRUE(res);
      std::string body = res->body;
      // Ids are replaced before anything is compared or printed, so the recorded texts can say
      // <demo> and <user>. The user's line has no effect until the sign-up has answered.
      ReplaceAll(body, demo, "<demo>");
      ReplaceAll(body, user, "<user>");
      // Runs for the first sign-up only. The refused repeat goes by the name "signup taken" and
      // carries no id.
      if (std::string(e.what) == "signup" && user.empty()) {
        // The searched text is six characters long, quotes and colon included, so the id starts at
        // the found position plus 6. The sign-up answer has a single "id" key, which makes the
        // first match the right one.
        const auto at = body.find("\"id\":\"");
        ASSERT_NE(at, std::string::npos) << body;
        // Ids are 32 characters long. Taking another number would leave part of the id, or the
        // closing quote, on the wrong side of the replacement.
        user = body.substr(at + 6, 32);
        // Has to be repeated for this answer, because the replacement above ran while the id was
        // still empty.
        ReplaceAll(body, user, "<user>");
      }
      EXPECT_EQ(res->status, e.status);
      const auto recorded = kRecorded.find(e.what);
      // A new exchange is recorded by running the test once: the failure prints an entry in the
      // map's own form, with the ids already replaced. The continue keeps the end iterator from
      // being read below.
      if (recorded == kRecorded.end()) {
        ADD_FAILURE() << "not recorded: {\"" << e.what << "\", R\"json(" << body << ")json\"},";
        continue;
      }
      // Compares the complete text, so a changed key order, a number turned into text or another
      // way of escaping fails even where the JSON means the same.
      EXPECT_EQ(body, recorded->second);
    }
  };
  run(exchanges);
  // Stops here if the first list ended before the sign-up gave an id, which an ASSERT inside the
  // lambda could not do. The list below copies the id as it is built, so it would carry empty ids.
  ASSERT_FALSE(user.empty());

  // Each step prepares later ones. The changed name and password are those of "login after". The
  // booking of Karnak Temple is what "order again" collides with and what June's calendar shows,
  // while July stays empty. The day is sent as "2030-6-15" and answered as "2030-06-15". The
  // single check-in gives the 100 points and the one visited category in the history and progress
  // answers. "history past end" starts at 5, beyond that one entry, and gets empty lists with
  // unchanged totals.
  std::vector<Exchange> asUser = {
      {"update profile", "POST", "update_profile.php", {{"id", user}, {"firstname", "Pia"}}, 200},
      {"update unknown", "POST", "update_profile.php", {{"id", "nobody"}}, 200},
      {"change password wrong",
       "POST",
       "change_password.php",
       {{"id", user}, {"old_password", "no"}, {"password", "pw-2"}},
       200},
      {"change password",
       "POST",
       "change_password.php",
       {{"id", user}, {"old_password", "pw-1"}, {"password", "pw-2"}},
       200},
      {"geocoder place",
       "POST",
       "google_place.php",
       {{"user_id", user}, {"place_name", "Café \"Riche\""}, {"lat", "30.0459"}, {"lng", "31.2373"}},
       200},
      {"geocoder place bad", "POST", "google_place.php", {{"user_id", user}, {"place_name", "x"}}, 200},
      {"slot",
       "POST",
       "slotavailable.php",
       {{"user_id", user},
        {"place_id", karnak.id},
        {"date", "2030-6-15"},
        {"start_time", "12:00"},
        {"end_time", "13:00"}},
       200},
      {"order",
       "POST",
       "placeorder.php",
       {{"user_id", user},
        {"place_id", karnak.id},
        {"date", "2030-6-15"},
        {"start_time", "12:00"},
        {"end_time", "13:00"},
        {"type", "category"}},
       200},
      {"order again",
       "POST",
       "placeorder.php",
       {{"user_id", user},
        {"place_id", karnak.id},
        {"date", "2030-6-15"},
        {"start_time", "12:00"},
        {"end_time", "13:00"},
        {"type", "category"}},
       200},
      {"calendar",
       "POST",
       "next_checkins.php",
       {{"user_id", user}, {"month", "6"}, {"year", "2030"}, {"place_type", "all"}},
       200},
      {"calendar empty", "POST", "next_checkins.php", {{"user_id", user}, {"month", "7"}, {"year", "2030"}}, 200},
      {"checkin", "POST", "checkin.php", CheckinAt(user, pyramid.lat, pyramid.lng, pyramid.qr), 200},
      {"checkin again", "POST", "checkin.php", CheckinAt(user, pyramid.lat, pyramid.lng, pyramid.qr), 200},
      {"checkin far", "POST", "checkin.php", CheckinAt(user, karnak.lat + 0.01, karnak.lng, karnak.qr), 200},
      {"history", "POST", "checkin_list.php", {{"user_id", user}, {"start", "0"}, {"end", "10"}}, 200},
      {"history past end", "POST", "checkin_list.php", {{"user_id", user}, {"start", "5"}, {"end", "10"}}, 200},
      {"category progress",
       "POST",
       "category_progress.php",
       {{"user_id", user}, {"sort", "D"}, {"start", "0"}, {"end", "3"}},
       200},
      {"collectable progress",
       "POST",
       "collectable_process.php",
       {{"user_id", user}, {"sort", "A"}, {"start", "0"}, {"end", "2"}},
       200},
      {"progress sort", "POST", "category_progress.php", {{"user_id", user}, {"sort", "X"}}, 200},
      {"login after", "POST", "login.php", {{"email", "pin@example.com"}, {"password", "pw-2"}}, 200},
      {"unknown user", "POST", "checkin_list.php", {{"user_id", "nobody"}}, 200},
      {"unknown form", "POST", "nothing.php", {}, 404},
      {"a GET of a form", "GET", "/api/login.php", {}, 404},
      {"unknown path", "GET", "/nothing", {}, 404},
      {"no picture", "GET", "/media/profile_0123456789abcdef.png", {}, 404},
      // The forms' answers before the endpoint runs: the forgot-password form reads "status".
      {"forgot invalid token", "TEXT", "forgotpassword.php", {{"", "token=wrong&email=a%40b.c"}}, 200},
      {"text not UTF-8", "TEXT", "login.php", {{"", "token=" + std::string(kDefaultToken) + "&email=%FF"}}, 200},
  };
  // In the progress answers "end" counts as included: 0 to 3 gives four categories and 0 to 2
  // three collectables. The last login uses the lower-case address and the new password, and gets
  // the address back with its capitals. It reports the points as the number 100, where the history
  // has the text "100". The last two exchanges are answered before an endpoint runs: a wrong
  // token, and %FF, a byte that valid UTF-8 never contains.
  run(asUser);
}

}  // namespace
}  // namespace server::testing

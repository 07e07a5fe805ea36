// Whatever arrives, the answer is a JSON refusal with a message: never a crash or a bare 500.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "tests/server/ServerFixture.h"

namespace server::testing {
namespace {

// Sends wrong, missing, malformed and oversized input to a running server and checks that it is
// refused in JSON. Most answers are judged by ExpectRefusal, and the tests differ mainly in how
// they send their input. Form fields go through PostRaw, bodies that are no proper form go through
// client_ directly, and a header without its body needs the raw socket of AnswerWithoutBody, whose
// text is searched instead of parsed. Two tests loop over kEndpoints, so an endpoint added to the
// list is tried both with bad tokens and with nothing but a token.
const char* const kEndpoints[] = {"login.php",
                                  "signup.php",
                                  "update_profile.php",
                                  "getplacebyname.php",
                                  "change_password.php",
                                  "slotavailable.php",
                                  "placeorder.php",
                                  "checkin_list.php",
                                  "next_checkins.php",
                                  "collectable_process.php",
                                  "category_progress.php",
                                  "forgotpassword.php",
                                  "google_place.php",
                                  "checkin.php"};

class BadInputTest : public ServerFixture {
 protected:
  // A refusal here is an answer that arrived, has a status other than 500 and holds JSON with the
  // text "0" as status_code beside a message that is not empty. Other HTTP statuses pass, so a
  // 200, a 404 or a 413 will do. A failed ASSERT returns from this helper only: it keeps a missing
  // answer or unparsed body from being dereferenced, while the caller's loop goes on with its next
  // case.
  void ExpectRefusal(const httplib::Result& res, const std::string& what) {
    ASSERT_TRUE(res) << what << ": no answer";
    EXPECT_NE(res->status, 500) << what;
    auto json = JsonDocument::Parse(res->body);
    ASSERT_TRUE(json) << what << ": " << res->body;
    EXPECT_EQ((*json)["status_code"], "0") << what << ": " << res->body;
    EXPECT_FALSE(StringOf((*json)["message"]).empty()) << what;
  }
};

TEST_F(BadInputTest, EveryEndpointRefusesAWrongOrMissingToken) {
  std::string user = Register("token@example.com");
  for (const char* file : kEndpoints) {
    // The token differs from the one in the bodies of BrokenBodiesGetAJsonRefusal in its last
    // letter alone, so a check of just the length or the beginning would be caught. The account
    // and password are real, which leaves login.php no other reason to refuse.
    ExpectRefusal(PostRaw(file, {{"token", "Zk7pXqTe2LwR9vNcHs4MbYd8JgAoG"},
                                 {"user_id", user},
                                 {"email", "token@example.com"},
                                 {"password", "secret-pass"}}),
                  std::string(file) + " wrong token");
    ExpectRefusal(PostRaw(file, {{"user_id", user}, {"email", "token@example.com"}, {"password", "secret-pass"}}),
                  std::string(file) + " no token");
    // An empty token is a case apart from an absent one: the field is there, but holds nothing to
    // compare.
    ExpectRefusal(PostRaw(file, {{"token", ""}}), std::string(file) + " empty token");
  }
  // A right token with the same fields is accepted, so the refusals above were the token's.
  JsonDocument login = Post("login.php", {{"email", "token@example.com"}, {"password", "secret-pass"}});
  EXPECT_EQ(login["status_code"], "1");
}

// With the token accepted, the refusal has to come from the missing fields. An endpoint that needs
// nothing beyond the token would fail here and does not belong in kEndpoints.
TEST_F(BadInputTest, EveryEndpointRefusesAFormWithOnlyTheToken) {
  for (const char* file : kEndpoints) ExpectRefusal(PostRaw(file, {{"token", kDefaultToken}}), file);
}

TEST_F(BadInputTest, MalformedFieldsAreRefused) {
  std::string user = Register("bad@example.com");
  PlaceInfo pyramid = Place("Great Pyramid of Giza");
  struct Case {
    const char* file;
    Fields fields;
  };
  // Several values look like numbers to a lenient parser: "nan" and "inf" are accepted by strtod,
  // "1e999" overflows a double, and the twenty nines exceed 64 bits. A longitude of 95 is below
  // 180, yet getplacebyname.php has to refuse it. The bytes ff and fe occur nowhere in valid
  // UTF-8. Other cases are well formed but out of range or contradictory, such as month 13 or a
  // start of 5 with an end of 4.
  const Case cases[] = {
      {"checkin.php",
       {{"user_id", user}, {"qr", pyramid.qr}, {"lattitude", "north"}, {"longitude", "31.1"}, {"radius", "100"}}},
      {"checkin.php",
       {{"user_id", user}, {"qr", pyramid.qr}, {"lattitude", "nan"}, {"longitude", "inf"}, {"radius", "100"}}},
      {"checkin.php",
       {{"user_id", user},
        {"qr", pyramid.qr},
        {"lattitude", "29.979235"},
        {"longitude", "31.134202"},
        {"radius", "-5"}}},
      {"checkin.php",
       {{"user_id", user},
        {"place_id", "1; DROP TABLE users"},
        {"lattitude", "29.9"},
        {"longitude", "31.1"},
        {"radius", "100"}}},
      {"checkin.php",
       {{"user_id", "' OR 1=1 --"},
        {"qr", pyramid.qr},
        {"lattitude", "29.979235"},
        {"longitude", "31.134202"},
        {"radius", "100"}}},
      {"getplacebyname.php",
       {{"sortby", "collectable"},
        {"lattitude", "31.1"},
        {"longitude", "95"},
        {"radius", "100"},
        {"collectable_Type", "QR"}}},
      {"getplacebyname.php",
       {{"sortby", "collectable"},
        {"lattitude", "31.1"},
        {"longitude", "29.9"},
        {"radius", "100"},
        {"collectable_Type", "XR"}}},
      {"getplacebyname.php", {{"sortby", "price"}, {"name", "Giza"}}},
      {"getplacebyname.php", {{"sortby", "category"}, {"name", "\xff\xfe"}}},
      {"getplacebyname.php", {{"sortby", "category"}, {"name", "\xc0\xaf"}}},  // overlong "/"
      {"slotavailable.php",
       {{"user_id", user},
        {"place_id", pyramid.id},
        {"date", "2030-6-15"},
        {"start_time", "noon"},
        {"end_time", "13:00"}}},
      {"slotavailable.php",
       {{"user_id", user},
        {"place_id", pyramid.id},
        {"date", "15/06/2030"},
        {"start_time", "12:00"},
        {"end_time", "13:00"}}},
      {"slotavailable.php",
       {{"user_id", user},
        {"place_id", "999999"},
        {"date", "2030-6-15"},
        {"start_time", "12:00"},
        {"end_time", "13:00"}}},
      {"placeorder.php",
       {{"user_id", user},
        {"place_id", pyramid.id},
        {"date", "2030-6-15"},
        {"start_time", "25:00"},
        {"end_time", "26:00"},
        {"type", "category"}}},
      {"placeorder.php",
       {{"user_id", user},
        {"place_id", pyramid.id},
        {"date", "2030-6-15"},
        {"start_time", "12:00"},
        {"end_time", "13:00"},
        {"type", "free"}}},
      {"checkin_list.php", {{"user_id", user}, {"start", "-1"}, {"end", "4"}}},
      {"checkin_list.php", {{"user_id", user}, {"start", "5"}, {"end", "4"}}},
      {"checkin_list.php", {{"user_id", user}, {"start", "zero"}, {"end", "4"}}},
      {"next_checkins.php", {{"user_id", user}, {"month", "13"}, {"year", "2030"}, {"place_type", "all"}}},
      {"next_checkins.php", {{"user_id", user}, {"month", "6"}, {"year", "2030"}, {"place_type", "secret"}}},
      {"category_progress.php", {{"user_id", user}, {"sort", "Z"}, {"start", "0"}, {"end", "100"}}},
      {"collectable_process.php", {{"user_id", user}, {"sort", "A"}, {"start", "0"}, {"end", "99999999999999999999"}}},
      {"google_place.php", {{"user_id", user}, {"place_name", "X"}, {"lat", "1e999"}, {"lng", "31"}}},
      {"google_place.php", {{"user_id", user}, {"place_name", ""}, {"lat", "30"}, {"lng", "31"}}},
      {"change_password.php", {{"id", user}, {"old_password", "secret-pass"}, {"password", ""}}},
      {"login.php", {{"email", std::string(300, 'a') + "@example.com"}, {"password", "x"}}},
  };
  for (const Case& c : cases) {
    Fields fields = c.fields;
    // The token goes in front, so fields[1] below is the case's own first field. Each case
    // therefore needs at least one field. The label shows that first field, which is not always
    // the bad one: the first check-in case is labelled with its user_id, though its lattitude is
    // at fault.
    fields.insert(fields.begin(), {"token", kDefaultToken});
    std::string what = std::string(c.file) + " " + fields[1].first + "=" + fields[1].second;
    ExpectRefusal(PostRaw(c.file, fields), what);
  }
  // Reads the table itself, since refusals alone would not show whether the SQL fragments among
  // the cases had changed anything. A dropped table would make this query fail, and an added or
  // removed user would change the count.
  Statement st = Db().Prepare("SELECT COUNT(*) FROM users");
  ASSERT_TRUE(st.Step());
  EXPECT_EQ(st.Int(0), 2);  // the demo user and this one: nothing was dropped
}

TEST_F(BadInputTest, BrokenBodiesGetAJsonRefusal) {
  struct Case {
    const char* what;
    std::string contentType;
    std::string body;
  };
  // Each body breaks at a different stage: no boundary line at all, a part that ends in the middle
  // of its value, a content type that names no boundary, a format other than a form, and two sizes
  // past a limit. The 9 MiB body really is sent, unlike the lengths that are only declared in the
  // test further down.
  const Case cases[] = {
      {"multipart without parts", "multipart/form-data; boundary=XyZ", "this is not multipart"},
      {"multipart cut short", "multipart/form-data; boundary=XyZ",
       "--XyZ\r\nContent-Disposition: form-data; name=\"token\"\r\n\r\nZk7p"},
      {"multipart without boundary", "multipart/form-data", "--a\r\n\r\n"},
      {"json body", "application/json", "{\"token\":\"Zk7pXqTe2LwR9vNcHs4MbYd8JgAoF\"}"},
      {"url-encoded over the form limit", "application/x-www-form-urlencoded",
       "token=Zk7pXqTe2LwR9vNcHs4MbYd8JgAoF&name=" + std::string(20000, 'a')},
      {"body over the payload limit", "application/octet-stream", std::string(9 * 1024 * 1024, 'x')},
  };
  for (const Case& c : cases) {
    for (const char* file : {"signup.php", "getplacebyname.php"}) {
      // PostRaw takes a list of fields and so cannot carry these bodies. client_ sends the bytes
      // and the content type as they stand, which is why the /api/ prefix is written out here.
      ExpectRefusal(client_->Post((std::string("/api/") + file).c_str(), c.body, c.contentType.c_str()),
                    std::string(c.what) + " to " + file);
    }
  }
}

// Sends `head` on a fresh connection, sends no body, and returns what arrives within
// `seconds` (empty when nothing does).
std::string AnswerWithoutBody(int port, const std::string& head, int seconds) {
  // If no socket can be had, connect fails on the descriptor -1 as well and the answer stays
  // empty, so the caller's checks report it.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The time-out holds for each recv by itself, not for the whole answer: a server that sent a few
  // bytes at a time could keep the loop going for longer than `seconds`.
  timeval wait{seconds, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  std::string answer;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::send(fd, head.data(), head.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(head.size())) {
    char buffer[4096];
    // Stops at the first closing brace instead of waiting for the end of the stream, because an
    // HTTP/1.1 server may keep the connection open. This suits a flat JSON object; a nested one
    // would be cut after its inner brace.
    while (answer.find("}") == std::string::npos) {
      const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
      // Zero means that the server closed the connection, a negative value an error or the
      // time-out. Either way what has arrived so far is returned.
      if (got <= 0) break;
      answer.append(buffer, static_cast<size_t>(got));
    }
  }
  ::close(fd);
  return answer;
}

// A declared length far past the limit (8 MiB) is answered from the header alone. Read whole
// first, as the HTTP library would, a client that declares a terabyte and sends nothing would
// hold a request thread until the read time-out (10 s), one that trickles for ever.
TEST_F(BadInputTest, ADeclaredLengthFarOverTheLimitIsRefusedBeforeTheBody) {
  // The first length is 16 MiB and one byte, and the last does not fit in 64 bits, so a parser
  // that wraps round or gives up must not take it for a small or absent length.
  for (const char* length : {"16777217", "1000000000000", "99999999999999999999999"}) {
    SCOPED_TRACE(length);
    // The wait of 5 s is shorter than the server's read time-out of 10 s. A server that waited for
    // the body first would answer too late, and the empty text would fail both checks.
    const std::string answer = AnswerWithoutBody(server_->Port(),
                                                 std::string("POST /api/signup.php HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                                             "Content-Type: application/x-www-form-urlencoded\r\n"
                                                             "Content-Length: ") +
                                                     length + "\r\n\r\n",
                                                 5);
    // rfind with position 0 can only match at the very start, so this tests the status line and
    // not some later mention.
    EXPECT_EQ(answer.rfind("HTTP/1.1 413", 0), 0u) << answer;
    // Compares the body as text, so the order of the keys and the lack of spaces count too.
    EXPECT_NE(answer.find("{\"message\":\"The request is too large\",\"status_code\":\"0\"}"), std::string::npos)
        << answer;
  }
}

TEST_F(BadInputTest, WrongMethodsAndAddressesGetAJsonRefusal) {
  ExpectRefusal(client_->Get("/api/login.php"), "GET login.php");
  ExpectRefusal(client_->Post("/api/unknown.php", "token=x", "application/x-www-form-urlencoded"), "unknown.php");
  // %2F decodes to a slash, so the name becomes ../waymark.db, which would lead out of the media
  // folder if it were joined to the path unchecked.
  ExpectRefusal(client_->Get("/media/..%2Fwaymark.db"), "picture outside the folder");
  ExpectRefusal(client_->Get("/media/nothing_here.png"), "missing picture");
  // The counterpart to the refusals: a plain GET of a known address still succeeds, and with HTML
  // instead of JSON.
  auto ping = client_->Get("/ping");
  ASSERT_TRUE(ping);
  EXPECT_EQ(ping->status, 200);
  EXPECT_NE(ping->get_header_value("Content-Type").find("text/html"), std::string::npos);
}

}  // namespace
}  // namespace server::testing

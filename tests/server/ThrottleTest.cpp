// What a guesser, a sign-up script or a reset flood meets: limits counted in the database
// per account and client address, lifted when their window passes; and the quota on stored
// photos.
#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "platform/engine/ImageCodec.h"
#include "server/storage/DatabasePool.h"
#include "tests/server/ServerFixture.h"

namespace server::testing {
namespace {

// Request helpers shared by the tests below. The fixtures derived from it change `limits_` before
// they call its SetUp, so the values are in place by the time the base set-up runs; a limit
// changed afterwards could come too late.
class ThrottleTest : public ServerFixture {
 protected:
  JsonDocument Login(const std::string& email, const std::string& password) {
    return Post("login.php", {{"email", email}, {"password", password}});
  }
  // Each sign-up uses the same password, so a later Login needs only the e-mail. The photo part is
  // sent even when no photo is given, then with an empty body under the same file name and type.
  JsonDocument Signup(const std::string& email, const std::string& photo = "") {
    httplib::MultipartFormDataItems items = {{"token", kDefaultToken, "", ""},
                                             {"email", email, "", ""},
                                             {"password", "secret-pass", "", ""},
                                             {"profile_photo", photo, "Profilephot.png", "image/png"}};
    return PostMultipart("signup.php", items);
  }
  // Sends `n` requests at once, each on a connection of its own; the answers' messages.
  std::vector<std::string> AllAtOnce(int n, const std::function<httplib::Result(httplib::Client&, int)>& send) {
    // Sized before the threads start: each thread writes only its own element and the vector never
    // reallocates, so no lock is needed.
    std::vector<std::string> messages(static_cast<size_t>(n));
    // The starting gate. Threads that are ready wait on it until the last one has been created;
    // without it the first requests could be finished before the last were sent, and the test
    // would no longer show what happens under a race.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < n; ++i) {
      // `i` is captured by value because the loop goes on changing it. The rest is captured by
      // reference, which holds only because the threads are joined before this method returns.
      threads.emplace_back([&, i] {
        httplib::Client client("127.0.0.1", server_->Port());
        client.set_read_timeout(30);
        while (!go.load()) std::this_thread::yield();
        auto res = send(client, i);
        // A failed request or an unreadable body becomes an empty document and then "no answer",
        // so a lost connection is never counted as a refusal by the limiter.
        auto json = res ? JsonDocument::Parse(res->body).value_or(JsonDocument()) : JsonDocument();
        messages[static_cast<size_t>(i)] = json.IsObject() ? StringOf(json["message"]) : "no answer";
      });
    }
    go = true;
    for (auto& t : threads) t.join();
    return messages;
  }
};

// Counts messages, not occurrences: a message that holds the part twice still counts once.
int CountContaining(const std::vector<std::string>& messages, const std::string& part) {
  return static_cast<int>(std::count_if(messages.begin(), messages.end(),
                                        [&](const std::string& m) { return m.find(part) != std::string::npos; }));
}

TEST_F(ThrottleTest, TenFailedLoginsLockThatAccountFromThisAddressForFifteenMinutes) {
  Register("bob@example.com", "right-pass");
  Register("eve@example.com", "eves-pass");
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Login("bob@example.com", "guess" + std::to_string(i))["status_code"], "0");
  // The eleventh try has the right password and is refused all the same, so a guesser who hits on
  // it during the lock learns nothing.
  const JsonDocument locked = Login("bob@example.com", "right-pass");
  EXPECT_EQ(locked["status_code"], "0");
  const std::string message = StringOf(locked["message"]);
  EXPECT_NE(message.find("Too many failed logins"), std::string::npos) << message;
  EXPECT_NE(message.find("15 minutes"), std::string::npos) << message;
  // The same case of another spelling is the same account; another account is not locked.
  EXPECT_EQ(Login(" BOB@example.com", "right-pass")["status_code"], "0");
  EXPECT_EQ(Login("eve@example.com", "eves-pass")["status_code"], "1");

  // 14 of the 15 minutes have passed, so the message must now name the 1 minute left, not the full
  // length of the lock.
  Advance(std::time_t{14} * 60);
  EXPECT_NE(Login("bob@example.com", "right-pass")["message"].String().value_or("").find("1 minute"),
            std::string::npos);
  // 14 * 60 + 60 = 900 seconds, exactly the 15 minutes. That the login passes here also shows that
  // the tries refused during the lock did not prolong it.
  Advance(60);
  EXPECT_EQ(Login("bob@example.com", "right-pass")["status_code"], "1");
}

TEST_F(ThrottleTest, GuessesSentAtOnceGetNoMoreTriesThanOneAfterAnother) {
  Register("fay@example.com", "right-pass");
  // The client is used directly here, not through Post, so the form is encoded by hand: %40 is the
  // @ of the address.
  const std::string body = "token=" + std::string(kDefaultToken) + "&email=fay%40example.com&password=wrong";
  const auto messages = AllAtOnce(30, [&](httplib::Client& client, int) {
    return client.Post("/api/login.php", body, "application/x-www-form-urlencoded");
  });
  // Ten of the 30 guesses may be checked against the password, which leaves 20 refused. If the
  // failures were counted only after the check, with no place reserved beforehand, more than ten
  // could slip through together.
  EXPECT_EQ(CountContaining(messages, "Too many failed logins"), 20);
  EXPECT_EQ(Login("fay@example.com", "right-pass")["status_code"], "0");
}

// Nine failures are one short of the lock. If a success did not clear them, the first wrong
// password of the second round would be the tenth failure, and the right one at the end of that
// round would be refused.
TEST_F(ThrottleTest, ALoginThatSucceedsForgetsTheFailuresBeforeIt) {
  Register("dana@example.com", "right-pass");
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 9; ++i) EXPECT_EQ(Login("dana@example.com", "wrong")["status_code"], "0");
    EXPECT_EQ(Login("dana@example.com", "right-pass")["status_code"], "1") << "round " << round;
  }
}

// A connection lent out while its request waits for a password hash is another request's
// meanwhile, and the waiting request gets one back under the same object.
TEST_F(ThrottleTest, ALeasePausedForHashingLendsItsConnectionOut) {
  // A pool of its own on the server's database, with a single connection, so that Idle() is either
  // 0 or 1 and shows at once who holds it.
  DatabasePool pool(server_->Options().dbPath, 1);
  DatabasePool::Lease lease = pool.Acquire();
  ASSERT_TRUE(lease);
  // Kept for comparison after Resume: code that holds the Database pointer across a pause relies
  // on it staying the same.
  Database* held = lease.get();
  EXPECT_EQ(pool.Idle(), 0U);
  lease.Pause();
  EXPECT_EQ(pool.Idle(), 1U) << "the only connection was not given back";
  {
    // Lives in an inner scope so that the connection is back in the pool before Resume asks for
    // it; the pool has no second one to give.
    DatabasePool::Lease other = pool.Acquire();
    ASSERT_TRUE(other);
    // Declared after the lease and therefore destroyed before it, so the statement is gone when
    // the connection goes back.
    Statement st = other->Prepare("SELECT COUNT(*) FROM users");
    EXPECT_TRUE(st.Step());
  }
  ASSERT_TRUE(lease.Resume());
  EXPECT_EQ(lease.get(), held);
  EXPECT_EQ(pool.Idle(), 0U);
  Statement st = lease->Prepare("SELECT COUNT(*) FROM users");
  EXPECT_TRUE(st.Step());
}

class PasswordRate : public ThrottleTest {
 protected:
  void SetUp() override {
    limits_.passwordChecksPerMinute = 2;  // a burst of four
    ThrottleTest::SetUp();
  }
};

TEST_F(PasswordRate, LoginsSignUpsAndPasswordChangesShareOneRatePerAddress) {
  const std::string user = Register("rate@example.com", "right-pass");  // the first of four
  const char* kRefused = "Too many password checks from your address";
  // The second of the four: a wrong password uses up a check too, and is still answered as invalid
  // rather than as throttled.
  EXPECT_NE(Login("rate@example.com", "wrong")["message"].String().value_or("").find("Invalid"), std::string::npos);
  JsonDocument change =
      Post("change_password.php", {{"id", user}, {"old_password", "right-pass"}, {"password", "new-pass"}});
  EXPECT_EQ(change["status_code"].String().value_or(""), "1") << change.Dump();
  // The fourth and last check of the burst; it also proves that the password change before it took
  // effect.
  EXPECT_EQ(Login("rate@example.com", "new-pass")["status_code"].String().value_or(""), "1");
  // The list is built in full, from left to right, before the loop body runs, so all three
  // requests are sent before the first answer is examined. Each would use a password in a
  // different way, and each must meet the same limit.
  for (const JsonValue& refused :
       {Login("rate@example.com", "new-pass"),
        Post("change_password.php", {{"id", user}, {"old_password", "new-pass"}, {"password", "x-pass"}}),
        Signup("rate2@example.com")}) {
    EXPECT_NE(refused["message"].String().value_or("").find(kRefused), std::string::npos) << refused.Dump();
  }
  // Other requests from the address are not held to it.
  EXPECT_EQ(
      Post("checkin_list.php", {{"user_id", user}, {"start", "0"}, {"end", "9"}})["status_code"].String().value_or(""),
      "1");
}

// The limit per e-mail is one below the limit per address, so a test can reach the first while the
// second still has room, and then the second with an e-mail that has not been used up.
class LowLimits : public ThrottleTest {
 protected:
  void SetUp() override {
    limits_.signupsPerAddress = 3;
    limits_.signupsPerEmail = 2;
    limits_.resetsPerAddress = 3;
    limits_.resetsPerEmail = 2;
    ThrottleTest::SetUp();
  }
};

TEST_F(LowLimits, SignUpsAndResetRequestsAreCountedPerAddressAndPerEmailForAnHour) {
  struct Step {
    const char* what;
    std::function<JsonDocument()> call;
    const char* status;
  };
  // The order matters, as each step builds on the counts before it. Sign-ups from this address: a@
  // makes 1, a@ again 2, the third is refused and leaves it at 2, b@ makes 3, so c@ is refused
  // although its own count is 0. Resets: three for a@ make 3, so the one for ghost@ is refused.
  const std::vector<Step> steps = {
      {"first sign-up", [&] { return Signup("a@example.com"); }, "1"},
      {"the same address again", [&] { return Signup("a@example.com"); }, "0"},  // taken, and counted
      {"third try for it", [&] { return Signup("a@example.com"); }, "0"},        // over per e-mail, not counted
      {"another e-mail", [&] { return Signup("b@example.com"); }, "1"},
      {"one more", [&] { return Signup("c@example.com"); }, "0"},  // over per address
      {"reset",
       [&] {
         return Post("forgotpassword.php", {{"email", "a@example.com"}});
       },
       "1"},
      {"reset again",
       [&] {
         return Post("forgotpassword.php", {{"email", "a@example.com"}});
       },
       "1"},
      // Past the limit for the e-mail its owner is answered as usual (no further mail is
      // sent); the address's own count goes on.
      {"a third for it",
       [&] {
         return Post("forgotpassword.php", {{"email", "a@example.com"}});
       },
       "1"},
      {"over per address",
       [&] {
         // No reset was asked for this e-mail before, so only the count of the client address can
         // refuse it. That also shows the unsent third request was counted there.
         return Post("forgotpassword.php", {{"email", "ghost@example.com"}});
       },
       "0"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const JsonDocument answer = step.call();
    EXPECT_EQ(answer["status_code"], step.status) << answer.Dump();
  }
  // Two links were made for a@example.com, the third request mailed none.
  Statement links = Db().Prepare("SELECT count(*) FROM password_resets WHERE email = 'a@example.com'");
  ASSERT_TRUE(links.Step());
  EXPECT_EQ(links.Int(0), 2);
  // The steps compared only the status; this makes sure that the refusal comes from the limit and
  // not from some other error.
  const JsonDocument limited = Signup("c@example.com");
  EXPECT_NE(limited["message"].String().value_or("").find("Too many sign-ups"), std::string::npos) << limited.Dump();
  // A limited reset says nothing about whether the address has an account.
  EXPECT_EQ(Post("forgotpassword.php", {{"email", "ghost@example.com"}})["message"],
            Post("forgotpassword.php", {{"email", "a@example.com"}})["message"]);

  Advance(3601);
  EXPECT_EQ(Signup("c@example.com")["status_code"], "1");
  EXPECT_EQ(Post("forgotpassword.php", {{"email", "a@example.com"}})["status_code"], "1");
}

class LowEmailChangeLimits : public ThrottleTest {
 protected:
  void SetUp() override {
    limits_.emailChangesPerAccount = 2;
    limits_.emailChangesPerAddress = 3;
    ThrottleTest::SetUp();
  }
  JsonDocument ChangeEmail(const std::string& user, const std::string& email) {
    return PostMultipart("update_profile.php", {{"token", kDefaultToken, "", ""},
                                                {"id", user, "", ""},
                                                {"email", email, "", ""},
                                                {"profile_photo", "", "Profilephot.png", "image/png"}});
  }
};

// Changes of address are counted per account and per client address, whether the address is
// taken or not; saving the profile with its own address, or with the one already waiting for
// its link, is not a change.
TEST_F(LowEmailChangeLimits, EmailChangesAreCountedPerAccountAndPerAddressForAnHour) {
  // Three accounts for three roles: one holds the address that is probed, one uses up its own
  // limit, and one shows that the count per client address runs across accounts.
  const std::string owner = Register("owner@example.com", "secret-pass");
  const std::string prober = Register("prober@example.com", "secret-pass");
  const std::string other = Register("other@example.com", "secret-pass");
  struct Step {
    const char* what;
    std::string user;
    std::string email;
    const char* status;
    const char* message;  // a part of the answer's message
  };
  // Counted changes: the prober's two probes make 2 for the account and 2 for the address; the two
  // saves between and after them add nothing. The third probe is refused and not counted, or the
  // other account's change could not be the third for the address. The owner is then refused with
  // no change of its own so far.
  const std::vector<Step> steps = {
      {"a probe for a taken address", prober, "owner@example.com", "1", "confirmation link"},
      {"the profile saved with its own address", prober, "PROBER@example.com", "1", "updated successfully"},
      {"a second probe", prober, "someone@example.com", "1", "confirmation link"},
      {"saved again with the address waiting", prober, "someone@example.com", "1", "confirmation link"},
      {"a third, over per account", prober, "owner@example.com", "0", "Too many e-mail address changes"},
      {"another account, same address", other, "other2@example.com", "1", ""},
      {"over per address", owner, "owner2@example.com", "0", "Too many e-mail address changes"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const JsonDocument answer = ChangeEmail(step.user, step.email);
    EXPECT_EQ(answer["status_code"], step.status) << answer.Dump();
    EXPECT_NE(answer["message"].String().value_or("").find(step.message), std::string::npos) << answer.Dump();
  }
  Advance(3601);
  EXPECT_EQ(ChangeEmail(owner, "owner2@example.com")["status_code"], "1");
}

class SmallQuota : public ThrottleTest {
 protected:
  void SetUp() override {
    // The demo pictures alone are over it.
    limits_.uploadQuotaBytes = 1;
    ThrottleTest::SetUp();
  }
};

// Eight sign-ups against a limit of three leave five refused. Each uses an e-mail of its own,
// burst0 to burst7, so the limit per e-mail plays no part.
TEST_F(LowLimits, SignUpsSentAtOnceFromOneAddressStopAtTheLimit) {
  const auto messages = AllAtOnce(8, [](httplib::Client& client, int i) {
    httplib::MultipartFormDataItems items = {{"token", kDefaultToken, "", ""},
                                             {"email", "burst" + std::to_string(i) + "@example.com", "", ""},
                                             {"password", "secret-pass", "", ""},
                                             {"profile_photo", "", "Profilephot.png", "image/png"}};
    return client.Post("/api/signup.php", items);
  });
  EXPECT_EQ(CountContaining(messages, "Too many sign-ups"), 5);
}

TEST_F(SmallQuota, APhotoPastTheUploadQuotaIsRefusedAndTheAccountNotMade) {
  // One grey byte for each pixel, 64 * 64 = 4096. The picture is encoded as a real PNG so that the
  // quota, not a broken image, is the reason for the refusal.
  const std::vector<uint8_t> pixels(size_t{64} * 64, 128);
  platform::PngPixels picture;
  picture.width = 64;
  picture.height = 64;
  picture.colour = platform::PngColour::kGrey;
  picture.rows = pixels;
  const auto png = platform::EncodePng(picture);
  ASSERT_TRUE(png);
  // Built from the iterator pair, which keeps the zero bytes inside a PNG; a C string would end at
  // the first one.
  const JsonDocument answer = Signup("full@example.com", std::string(png->begin(), png->end()));
  EXPECT_EQ(answer["status_code"], "0");
  EXPECT_EQ(answer["message"], "The server has no room for more photos, please try again later");
  // The sign-up must leave nothing half done: had the account been stored before the photo was
  // refused, this login would succeed.
  EXPECT_EQ(Login("full@example.com", "secret-pass")["status_code"], "0");
}

}  // namespace
}  // namespace server::testing

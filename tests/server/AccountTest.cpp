// Sign-up, login, profile, password change and forgotten password over real HTTP.
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "platform/engine/ImageCodec.h"
#include "server/core/DemoAccount.h"
#include "server/media/PictureMaker.h"
#include "tests/server/ServerFixture.h"

namespace server::testing {
namespace {

using AccountTest = ServerFixture;

// A PNG's pixels as RGBA, or empty when it cannot be read.
std::vector<uint8_t> Rgba(const std::string& png) {
  // The decoder takes bytes as uint8_t while a std::string holds char, hence the cast. The length
  // is passed along, so zero bytes inside the PNG do not cut it short.
  auto texture = platform::DecodeImage({reinterpret_cast<const uint8_t*>(png.data()), png.size()});
  // A failed decode gives an empty vector, so two unreadable pictures would compare equal. A test
  // that compares pixels must first assert that one side is not empty.
  return texture ? std::move(texture->rgba) : std::vector<uint8_t>{};
}

// Makes a small valid PNG and hands it over as a std::string, the type that the content of a
// multipart part has. Tests that need two different pictures pass different seeds, such as "me"
// and "new".
std::string PngBytes(const std::string& seed) {
  auto bytes = PictureMaker::Make(seed, PictureMaker::Shade::kDark, 32);
  return std::string(bytes.begin(), bytes.end());
}

// The test passes just the address and the password; the first name and birth date it expects back
// are the ones Register fills in itself.
TEST_F(AccountTest, SignupThenLoginAnswersTheUserWithAnEmptyPassword) {
  std::string id = Register("ana@example.com", "pa55-word");
  ASSERT_FALSE(id.empty());
  JsonDocument login = Post("login.php", {{"email", "ana@example.com"}, {"password", "pa55-word"}});
  // An ASSERT, because the lines below index into data, which a refusal does not carry. The dumped
  // answer shows the reason for a refusal.
  ASSERT_EQ(login["status_code"], "1") << login.Dump();
  const JsonValue& user = login["data"][0];
  EXPECT_EQ(user["id"], id);
  EXPECT_EQ(user["firstname"], "Ana");
  EXPECT_EQ(user["birthdate"], "12-03-1990");
  EXPECT_EQ(user["password"], "");
  EXPECT_EQ(user["profile_photo"], "");  // the empty file part leaves no picture
  // The two totals whose JSON kinds differ from the history answer.
  EXPECT_TRUE(login["total_rewardpoint"].Integer().has_value());
  // The check-in total is the text "0" while the category total is the number 6, so the two
  // comparisons must keep their different types.
  EXPECT_EQ(login["total_checkin"], "0");
  EXPECT_EQ(login["total_category"], 6);
}

// Nobody is registered here, so the login passes only when the server's own start has created the
// demo account.
TEST_F(AccountTest, DemoUserLogsIn) {
  JsonDocument login = Post("login.php", {{"email", kDemoEmail}, {"password", kDemoPassword}});
  EXPECT_EQ(login["status_code"], "1") << login.Dump();
}

TEST_F(AccountTest, SignupRefusesATakenAddressWhateverItsCase) {
  Register("taken@example.com");
  // The address differs from the registered one in its capitals alone, and the password differs
  // too, so the refusal can come from nothing but the address. The photo part has a file name and
  // no bytes, as when no picture is chosen.
  httplib::MultipartFormDataItems items = {{"token", kDefaultToken, "", ""},
                                           {"email", "Taken@Example.com", "", ""},
                                           {"password", "other", "", ""},
                                           {"profile_photo", "", "Profilephot.png", "image/png"}};
  JsonDocument answer = PostMultipart("signup.php", items);
  EXPECT_EQ(answer["status_code"], "0");
  EXPECT_EQ(answer["message"], "This e-mail address is already registered");
}

// The two failures must read the same; a different message for an unknown address would let a
// caller find out who has an account.
TEST_F(AccountTest, WrongPasswordAndUnknownAddressGetTheSameRefusal) {
  Register("bob@example.com", "right");
  JsonDocument wrong = Post("login.php", {{"email", "bob@example.com"}, {"password", "wrong"}});
  JsonDocument unknown = Post("login.php", {{"email", "nobody@example.com"}, {"password", "right"}});
  EXPECT_EQ(wrong["status_code"], "0");
  EXPECT_EQ(unknown["status_code"], "0");
  EXPECT_EQ(wrong["message"], unknown["message"]);
  EXPECT_FALSE(wrong.Has("data"));
}

TEST_F(AccountTest, PasswordIsStoredAsAnArgon2idHashOnly) {
  std::string id = Register("hash@example.com", "plain-text-secret");
  // Selecting the whole row lets the loop below look for the password in columns nobody thought
  // of, not just in the one meant for the hash.
  Statement st = Db().Prepare("SELECT * FROM users WHERE id = ?1");
  st.Bind(1, id);
  ASSERT_TRUE(st.Step());
  bool sawHash = false;
  // Reads the columns at indexes 0 to 13. The bound is written by hand, so it has to grow along
  // with the table for later columns to be searched as well.
  for (int column = 0; column < 14; ++column) {
    std::string value = st.Text(column);
    EXPECT_EQ(value.find("plain-text-secret"), std::string::npos) << "column " << column;
    // Searching backwards from position 0 can match at position 0 alone, which makes this a test
    // for a value that starts with the Argon2id marker.
    if (value.rfind("$argon2id$", 0) == 0) sawHash = true;
  }
  EXPECT_TRUE(sawHash);
}

// The order matters: the refused attempt comes first, so that the accepted one, which still names
// "first" as the old password, also proves that the refusal changed nothing.
TEST_F(AccountTest, ChangePasswordChecksTheOldOne) {
  std::string id = Register("carl@example.com", "first");
  JsonDocument refused = Post("change_password.php", {{"id", id}, {"old_password", "nope"}, {"password", "second"}});
  EXPECT_EQ(refused["status_code"], "0");
  JsonDocument changed = Post("change_password.php", {{"id", id}, {"old_password", "first"}, {"password", "second"}});
  ASSERT_EQ(changed["status_code"], "1") << changed.Dump();
  // Both logins are needed: the old password must stop working and the new one must start to.
  // Either check alone would pass if the server accepted both or neither.
  EXPECT_EQ(Post("login.php", {{"email", "carl@example.com"}, {"password", "first"}})["status_code"], "0");
  EXPECT_EQ(Post("login.php", {{"email", "carl@example.com"}, {"password", "second"}})["status_code"], "1");
}

TEST_F(AccountTest, ForgotPasswordDoesNotTellWhetherTheAddressExists) {
  Register("dana@example.com");
  JsonDocument known = Post("forgotpassword.php", {{"email", "dana@example.com"}});
  JsonDocument unknown = Post("forgotpassword.php", {{"email", "ghost@example.com"}});
  EXPECT_EQ(known["status"], "1");
  // The complete answers are compared, so a difference in any key would show, not just one in the
  // status.
  EXPECT_EQ(known, unknown);
  // Ordering by id returns the rows in the order of the two requests: dana first, then ghost. The
  // second column is 1 when the request belongs to a user and 0 when user_id is null. The third
  // shows that the stored token hash is 64 characters long.
  Statement st = Db().Prepare("SELECT email, user_id IS NOT NULL, length(token_hash) FROM password_resets ORDER BY id");
  ASSERT_TRUE(st.Step());
  EXPECT_EQ(st.Text(0), "dana@example.com");
  EXPECT_EQ(st.Int(1), 1);
  EXPECT_EQ(st.Int(2), 64);
  ASSERT_TRUE(st.Step());
  // The unknown address leaves a row as well, one without a user. The difference between the two
  // requests is kept in the database and is not visible in the answer.
  EXPECT_EQ(st.Int(1), 0);
  // Refusals of this endpoint carry "status" too, the key its form reads.
  JsonDocument empty = Post("forgotpassword.php", {{"email", ""}});
  EXPECT_EQ(empty["status"], "0");
}

TEST_F(AccountTest, UploadedPhotoIsStoredUnderAServerMadeNameAndServedBack) {
  // What follows the picture's end is no part of it, and is not kept.
  const std::string trailer = "after-the-end;";
  // The photo is a valid PNG followed by 1000 copies of a 14-byte text, 14,000 bytes in all. A
  // decoder stops at the picture's end, so the upload is still accepted.
  std::string photo = PngBytes("me");
  for (int i = 0; i < 1000; ++i) photo += trailer;
  // The file name tries to climb two folders. Taken literally from data/media it would land in the
  // test folder itself as "evil name.png", which is why that path and the one in data are checked
  // further down.
  httplib::MultipartFormDataItems items = {{"token", kDefaultToken, "", ""},
                                           {"email", "pic@example.com", "", ""},
                                           {"password", "pw", "", ""},
                                           {"profile_photo", photo, "../../evil name.png", "image/png"}};
  JsonDocument answer = PostMultipart("signup.php", items);
  ASSERT_EQ(answer["status_code"], "1") << answer.Dump();
  std::string url = StringOf(answer["data"][0]["profile_photo"]);
  std::string prefix = "http://127.0.0.1:" + std::to_string(server_->Port()) + "/media/profile_";
  ASSERT_EQ(url.rfind(prefix, 0), 0u) << url;
  EXPECT_EQ(url.find("evil"), std::string::npos);

  // The client is already bound to the server's host and port, so the address is cut down to its
  // path, starting at "/media/".
  auto res = client_->Get(url.substr(url.find("/media/")));
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body.find(trailer), std::string::npos) << "the bytes after the picture were stored";
  EXPECT_LT(res->body.size(), photo.size());
  // Guards the comparison on the next line: if the sent photo could not be decoded, both sides
  // might be empty and would count as equal.
  ASSERT_FALSE(Rgba(photo).empty());
  EXPECT_EQ(Rgba(res->body), Rgba(photo)) << "the stored picture is not the one sent";
  EXPECT_EQ(res->get_header_value("Content-Type"), "image/png");
  EXPECT_EQ(res->get_header_value("X-Content-Type-Options"), "nosniff");
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/evil name.png"));
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/data/evil name.png"));

  // A new picture replaces the old file; an empty part keeps the current one.
  std::string id = StringOf(answer["data"][0]["id"]);
  // The text after the last slash of the address is the file's name in the media folder. The path
  // is taken before the update, while the answer still names the old picture.
  std::string oldFile = dir_ + "/data/media/" + url.substr(url.rfind('/') + 1);
  // The photo must stay the fifth part, because the second update below empties it by its index,
  // 4.
  httplib::MultipartFormDataItems update = {{"token", kDefaultToken, "", ""},
                                            {"id", id, "", ""},
                                            {"firstname", "Pia", "", ""},
                                            {"email", "pic@example.com", "", ""},
                                            {"profile_photo", PngBytes("new"), "Profilephot.png", "image/png"}};
  ASSERT_EQ(PostMultipart("update_profile.php", update)["status_code"], "1");
  EXPECT_FALSE(std::filesystem::exists(oldFile));
  JsonDocument after = Post("login.php", {{"email", "pic@example.com"}, {"password", "pw"}});
  std::string newUrl = StringOf(after["data"][0]["profile_photo"]);
  EXPECT_NE(newUrl, url);
  EXPECT_EQ(after["data"][0]["firstname"], "Pia");

  // Empties the photo's bytes but keeps the part and its file name, so the second update sends a
  // form in which no picture was chosen. The login after it must still show the address from the
  // first update.
  update[4].content.clear();
  ASSERT_EQ(PostMultipart("update_profile.php", update)["status_code"], "1");
  after = Post("login.php", {{"email", "pic@example.com"}, {"password", "pw"}});
  EXPECT_EQ(after["data"][0]["profile_photo"], newUrl);
}

TEST_F(AccountTest, PhotoThatIsNotAPngIsRefused) {
  httplib::MultipartFormDataItems items = {{"token", kDefaultToken, "", ""},
                                           {"email", "gif@example.com", "", ""},
                                           {"password", "pw", "", ""},
                                           {"profile_photo", "GIF89a not a png", "Profilephot.png", "image/png"}};
  // The file name and the content type both claim PNG and only the bytes say otherwise, so a
  // refusal here shows that the content is what counts.
  JsonDocument answer = PostMultipart("signup.php", items);
  EXPECT_EQ(answer["status_code"], "0");
  EXPECT_TRUE(std::filesystem::is_empty(dir_ + "/data/media") == false);  // demo pictures only
  // Uploaded photos are stored with the prefix "profile_", so finding no such name means that the
  // refused upload left no file behind. The check above makes sure the folder has entries for this
  // loop to visit.
  for (const auto& entry : std::filesystem::directory_iterator(dir_ + "/data/media")) {
    EXPECT_EQ(entry.path().filename().string().rfind("profile_", 0), std::string::npos);
  }
}

// Restart here hides the fixture's function of the same name, hence the qualified call inside it.
// It leaves the first argument empty, so a test passes just the work to be done while the server
// is down.
class RestartedServer : public ServerFixture {
 protected:
  // Stops the server, runs `meanwhile` on the stopped server's storage, and starts it again.
  void Restart(const std::function<void()>& meanwhile = {}) { ServerFixture::Restart({}, meanwhile); }
};

// Addresses stored in the older form (only ASCII letters in lower case) are folded at start,
// so their owners log in with the address as they type it.
TEST_F(RestartedServer, AnAddressStoredInTheOlderFormIsFoldedAtStart) {
  // Registers with the fixture's default password, the "secret-pass" used for the logins below.
  const std::string user = Register("legacy@example.com");
  Statement old = Db().Prepare("UPDATE users SET email = ?1 WHERE id = ?2");
  old.Bind(1, "jos\xc3\x89@example.com").Bind(2, user);  // "JOSÉ" as once stored
  ASSERT_TRUE(old.Run());
  Restart();
  // The first spelling has the composed small letter, the second a capital E followed by a
  // combining acute accent. Both must reach the same normal form as the stored address with its
  // capital letter.
  for (const char* typed : {"jos\xc3\xa9@example.com", "JOSE\xcc\x81@example.com"}) {
    SCOPED_TRACE(typed);
    EXPECT_EQ(Post("login.php", {{"email", typed}, {"password", "secret-pass"}})["status_code"], "1");
  }
}

// The answer does not tell that the address is taken (it is the one a free address gets), and
// neither account moves.
// Accounts from before the typed text had a column of its own show the address they showed.
TEST_F(RestartedServer, AnAccountStoredBeforeTheTypedAddressKeepsTheAddressItShowed) {
  const std::string user = Register("Kept@Example.com");
  Restart([&] {
    // Takes the storage back to its older shape in three steps: the two columns go, the address is
    // written in lower case as it was kept then, and the version is set to 8 to match. With a
    // newer version number the tables would not be what the number promises.
    auto dropped =
        Db().ExecScript("ALTER TABLE users DROP COLUMN email_typed; ALTER TABLE email_changes DROP COLUMN email_typed");
    ASSERT_TRUE(dropped) << dropped.error();
    ASSERT_TRUE(Db().Prepare("UPDATE users SET email = 'kept@example.com' WHERE id = ?1").Bind(1, user).Run());
    ASSERT_TRUE(Db().SetSchemaVersion(8));
  });
  const JsonDocument login = Post("login.php", {{"email", "KEPT@example.com"}, {"password", "secret-pass"}});
  ASSERT_EQ(login["status_code"], "1") << login.Dump();
  EXPECT_EQ(login["data"][0]["email"], "kept@example.com");
  const JsonDocument demo = Post("login.php", {{"email", kDemoEmail}, {"password", kDemoPassword}});
  ASSERT_EQ(demo["status_code"], "1") << demo.Dump();
  EXPECT_EQ(demo["data"][0]["email"], kDemoEmail);
}

// An address is found by its normal form and shown as it was typed: any spelling of it logs
// in, none makes a second account, and a new spelling of the same address is saved at once.
TEST_F(AccountTest, AnAddressIsShownAsTypedAndFoundByItsNormalForm) {
  // One address in three forms: as sent at sign-up, as the server must show it (the same text
  // without outer blanks), and another spelling with the same normal form.
  struct Case {
    const char* typed;
    const char* shown;
    const char* otherSpelling;
  };
  // The fullwidth literals are split before the 2 because a hex escape takes in every hex digit
  // after it: "\x8f2" would be read as one escape and not as a byte followed by a digit.
  const Case cases[] = {
      {" Mixed.Case@Example.COM ", "Mixed.Case@Example.COM", "mixed.case@EXAMPLE.com"},
      {"JOSE\xcc\x81@Example.com", "JOSE\xcc\x81@Example.com", "jos\xc3\xa9@example.com"},  // decomposed, composed
      {"\xef\xbd\x84\xef\xbd\x85\xef\xbd\x8d\xef\xbd\x8f"
       "2@waymark.test",  // fullwidth "demo"
       "\xef\xbd\x84\xef\xbd\x85\xef\xbd\x8d\xef\xbd\x8f"
       "2@waymark.test",
       "Demo2@waymark.test"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    httplib::MultipartFormDataItems items = {{"token", kDefaultToken, "", ""},
                                             {"email", c.typed, "", ""},
                                             {"password", "pw", "", ""},
                                             {"profile_photo", "", "Profilephot.png", "image/png"}};
    const JsonDocument signup = PostMultipart("signup.php", items);
    ASSERT_EQ(signup["status_code"], "1") << signup.Dump();
    EXPECT_EQ(signup["data"][0]["email"], c.shown);
    const JsonDocument login = Post("login.php", {{"email", c.otherSpelling}, {"password", "pw"}});
    ASSERT_EQ(login["status_code"], "1") << login.Dump();
    EXPECT_EQ(login["data"][0]["email"], c.shown);
    // Index 1 is the address part. The form is otherwise the one that has just succeeded, so the
    // refusal comes from the normal form being taken.
    items[1].content = c.otherSpelling;
    EXPECT_EQ(PostMultipart("signup.php", items)["message"], "This e-mail address is already registered");

    // The same address spelt anew is no change of address: saved at once, no link asked for.
    const std::string id = StringOf(login["data"][0]["id"]);
    const JsonDocument saved = PostMultipart("update_profile.php", {{"token", kDefaultToken, "", ""},
                                                                    {"id", id, "", ""},
                                                                    {"email", c.otherSpelling, "", ""},
                                                                    {"profile_photo", "", "Profilephot.png", ""}});
    // The exact message matters: a real change of address also answers with status "1", but its
    // message speaks of a confirmation link.
    EXPECT_EQ(saved["message"], "Profile updated successfully") << saved.Dump();
    // Logs in with the first spelling and expects the second one back: the lookup still uses the
    // normal form, while the shown text has been replaced.
    const JsonDocument after = Post("login.php", {{"email", c.typed}, {"password", "pw"}});
    EXPECT_EQ(after["data"][0]["email"], c.otherSpelling) << after.Dump();
  }
}

// The update asks for the first account's address in other capitals. Status "1" does not mean that
// the address was changed, so the two logins at the end check that both accounts still answer to
// their own addresses.
TEST_F(AccountTest, ProfileUpdateWithAnAddressOfAnotherAccountMovesNeither) {
  Register("first@example.com");
  std::string second = Register("second@example.com");
  httplib::MultipartFormDataItems update = {{"token", kDefaultToken, "", ""},
                                            {"id", second, "", ""},
                                            {"email", "FIRST@example.com", "", ""},
                                            {"profile_photo", "", "Profilephot.png", "image/png"}};
  JsonDocument answer = PostMultipart("update_profile.php", update);
  EXPECT_EQ(answer["status_code"], "1");
  // A missing or non-text message falls back to empty text, so the search fails with the answer
  // dumped.
  EXPECT_NE(answer["message"].String().value_or("").find("confirmation link"), std::string::npos) << answer.Dump();
  EXPECT_EQ(Post("login.php", {{"email", "second@example.com"}, {"password", "secret-pass"}})["status_code"], "1");
  EXPECT_EQ(Post("login.php", {{"email", "first@example.com"}, {"password", "secret-pass"}})["status_code"], "1");
}

// The hostile sign-ups: an address that looks like the demo account's (a NUL after it, a
// zero-width joiner in it) must not become a second account; the one normal form finds the
// account whatever case and blanks it is typed with.
TEST_F(AccountTest, LookalikeAddressesAreRefusedAndCaseFindsTheSameAccount) {
  // The first entry is put together from two strings because a NUL inside a plain literal would
  // end the text there. The second has a zero-width joiner before the @, the third an escape
  // character at its end.
  const std::string lookalikes[] = {
      std::string(kDemoEmail) + std::string(1, '\0'),
      std::string("demo\xe2\x80\x8d@waymark.test"),
      std::string("demo@waymark.test\x1b"),
  };
  for (const std::string& email : lookalikes) {
    // PrintToString writes the invisible characters as escapes; printed as they are, the three
    // addresses would look alike in a failure.
    SCOPED_TRACE(::testing::PrintToString(email));
    httplib::MultipartFormDataItems items = {{"token", kDefaultToken, "", ""},
                                             {"email", email, "", ""},
                                             {"password", "lookalike", "", ""},
                                             {"profile_photo", "", "Profilephot.png", "image/png"}};
    JsonDocument answer = PostMultipart("signup.php", items);
    EXPECT_EQ(answer["status_code"], "0");
    // The refusal must be the one for an invalid address. "Already registered" would mean that the
    // address had been folded onto the demo account's.
    EXPECT_EQ(answer["message"], "Please enter a valid e-mail address");
    JsonDocument login = Post("login.php", {{"email", email}, {"password", "lookalike"}});
    EXPECT_EQ(login["status_code"], "0");
  }
  // Has to run before the sign-up below, which adds a second user.
  Statement count = Db().Prepare("SELECT COUNT(*) FROM users");
  ASSERT_TRUE(count.Step());
  EXPECT_EQ(count.Int(0), 1);  // the demo user alone

  std::string id = Register(" Mixed.Case@Example.COM ", "pw");
  ASSERT_FALSE(id.empty());
  JsonDocument login = Post("login.php", {{"email", "mixed.case@example.com"}, {"password", "pw"}});
  ASSERT_EQ(login["status_code"], "1") << login.Dump();
  EXPECT_EQ(login["data"][0]["email"], "Mixed.Case@Example.COM");  // shown as typed, blanks trimmed
  EXPECT_EQ(Post("login.php", {{"email", "MIXED.CASE@EXAMPLE.COM"}, {"password", "pw"}})["status_code"], "1");
}

// Builds a grey picture with one byte per pixel, each of the same value, and returns empty text
// when encoding fails. Such pixels compress very well: 4096 by 4096 is 16,777,216 bytes before
// compression. The sizes are widened before they are multiplied, so the product is not formed in
// int.
std::string EncodedPng(int width, int height, uint8_t value) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height), value);
  platform::PngPixels picture;
  picture.width = width;
  picture.height = height;
  picture.colour = platform::PngColour::kGrey;
  picture.rows = pixels;
  auto png = platform::EncodePng(picture);
  return png ? std::string(png->begin(), png->end()) : std::string();
}

// A 16 KB file that claims 4096 x 4096 is refused by its header; a broken picture is looked
// at only for an account that exists; a real photo still goes through.
TEST_F(AccountTest, PhotoBombsAreRefusedBeforeTheyCostAnything) {
  std::string id = Register("photo@example.com");
  const std::string bomb = EncodedPng(4096, 4096, 0);
  // Keeps the premise honest: the file itself is small, so the refusal must come from the
  // dimensions it claims and not from the size of the upload.
  ASSERT_LT(bomb.size(), 100u * 1024);
  std::string broken = PngBytes("broken");
  // Cutting 40 bytes removes the 12-byte end chunk and part of what stands before it. The header
  // at the front stays whole, so the size check passes and only decoding finds the damage.
  broken.resize(broken.size() - 40);
  struct Case {
    const char* name;
    std::string user;
    std::string photo;
    const char* message;
  };
  // The rows fix the order of the checks. The bomb gets the size message even for an unknown user,
  // so the header is read before the account is looked up. The broken picture gets "Unknown user"
  // there, so decoding comes after the lookup.
  const Case cases[] = {
      {"bomb", id, bomb, "The profile photo must be at most 2048 by 2048 pixels"},
      {"bomb, unknown user", "no-such-user", bomb, "The profile photo must be at most 2048 by 2048 pixels"},
      {"broken picture", id, broken, "The profile photo must be a PNG picture"},
      {"broken picture, unknown user", "no-such-user", broken, "Unknown user"},
      {"photo", id, PngBytes("fine"), "Profile updated successfully"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    httplib::MultipartFormDataItems update = {{"token", kDefaultToken, "", ""},
                                              {"id", c.user, "", ""},
                                              {"profile_photo", c.photo, "Profilephot.png", "image/png"}};
    JsonDocument answer = PostMultipart("update_profile.php", update);
    EXPECT_EQ(answer["message"], c.message) << answer.Dump();
    // The expected status follows from the message: the one success text goes with "1", the
    // refusals with "0".
    EXPECT_EQ(answer["status_code"], std::string(c.message) == "Profile updated successfully" ? "1" : "0");
  }
  httplib::MultipartFormDataItems signup = {{"token", kDefaultToken, "", ""},
                                            {"email", "bomber@example.com", "", ""},
                                            {"password", "pw", "", ""},
                                            {"profile_photo", bomb, "Profilephot.png", "image/png"}};
  EXPECT_EQ(PostMultipart("signup.php", signup)["message"], "The profile photo must be at most 2048 by 2048 pixels");
}

// A link placed in the media folder (by a careless operator or another program) is not
// served: it could point anywhere.
TEST_F(AccountTest, LinksInTheMediaFolderAreNotFollowed) {
  // The target lies outside the media folder, so its text can reach a client only if the link is
  // followed.
  const std::string secret = dir_ + "/secret.txt";
  std::ofstream(secret) << "not a picture";
  // The link has the prefix and extension of a stored photo, so that its name alone is no reason
  // for a 404.
  std::filesystem::create_symlink(secret, dir_ + "/data/media/profile_link.png");
  auto res = client_->Get("/media/profile_link.png");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 404);
  EXPECT_EQ(res->body.find("not a picture"), std::string::npos);
  // A real file beside it is served as before.
  std::string id = Register("linked@example.com");
  httplib::MultipartFormDataItems update = {{"token", kDefaultToken, "", ""},
                                            {"id", id, "", ""},
                                            {"profile_photo", PngBytes("real"), "Profilephot.png", "image/png"}};
  ASSERT_EQ(PostMultipart("update_profile.php", update)["status_code"], "1");
  JsonDocument login = Post("login.php", {{"email", "linked@example.com"}, {"password", "secret-pass"}});
  std::string url = StringOf(login["data"][0]["profile_photo"]);
  // The same kind of request for a photo stored by the server must give 200; without this a server
  // that refused each picture would pass.
  auto photo = client_->Get(url.substr(url.find("/media/")));
  ASSERT_TRUE(photo);
  EXPECT_EQ(photo->status, 200);
}

}  // namespace
}  // namespace server::testing

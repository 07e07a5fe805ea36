// A forgotten password, end to end: the mail the server writes or sends, the page its link
// opens, and the new password that page sets once.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "tests/server/ServerFixture.h"

namespace server::testing {
namespace {

using Clock = std::chrono::steady_clock;
// Bounds the waits for mail: polling the outbox folder, waiting for the sink's client to connect,
// and the sink's whole conversation with that client. It is reached only when something fails,
// since each wait ends as soon as its condition holds.
constexpr std::chrono::seconds kMailWait{20};

// The link a reset mail carries, from its "http" to the end of the line.
std::string LinkIn(const std::string& mail) {
  // The path is looked for first and the scheme backwards from it, so an unrelated "http" earlier
  // in the mail is not taken for the start of the link. Without a line end after the link, the cut
  // runs to the end of the mail.
  size_t at = mail.find("/reset?token=");
  if (at == std::string::npos) return {};
  size_t start = mail.rfind("http", at);
  size_t end = mail.find_first_of("\r\n", at);
  return start == std::string::npos ? std::string() : mail.substr(start, end - start);
}

std::string TokenIn(const std::string& link) {
  size_t at = link.find("token=");
  return at == std::string::npos ? std::string() : link.substr(at + 6);
}

// Plays both the user and the mailbox: requests go through the fixture's client, and mails are
// read back as files from the server's outbox folder. Tests chain the helpers: ask for a mail,
// take the token from its link, open the page with it, submit the form, then try a login to see
// which password holds.
class PasswordResetTest : public ServerFixture {
 protected:
  std::filesystem::path Outbox() const { return server_->OutboxFolder(); }

  // The error code keeps a folder that does not exist yet from throwing: the loop then runs zero
  // times and the list is empty, so polling may start before the first mail. Files are read as
  // binary because the tests match on "\r\n". The order is whatever the directory gives, not the
  // order of delivery.
  std::vector<std::string> DeliveredMails() const {
    std::vector<std::string> mails;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(Outbox() / "new", ec)) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      mails.push_back(text.str());
    }
    return mails;
  }

  // Waits (bounded) until `count` mails lie in new/; returns them.
  std::vector<std::string> WaitForMails(size_t count) const {
    // The count covers all mails in the folder, whoever they are addressed to, so callers pass the
    // total they expect and not the number for one address.
    auto end = Clock::now() + kMailWait;
    std::vector<std::string> mails = DeliveredMails();
    while (mails.size() < count && Clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      mails = DeliveredMails();
    }
    // An EXPECT, because an ASSERT cannot be used in a function that returns a value. After a
    // timeout the caller still gets the mails that did arrive.
    EXPECT_GE(mails.size(), count) << "the mail did not arrive";
    return mails;
  }

  // Asks for a reset of `email` and returns the token of the mail it brings (the mails
  // already delivered are `before`).
  std::string RequestToken(const std::string& email, size_t before) {
    // `before` must count every mail already in the folder. If it is too low, the wait ends at
    // once on old mails and the new link may be missed.
    JsonDocument answer = Post("forgotpassword.php", {{"email", email}});
    EXPECT_EQ(answer["status"].String().value_or(""), "1") << answer.Dump();
    std::vector<std::string> mails = WaitForMails(before + 1);
    for (const std::string& mail : mails) {
      std::string token = TokenIn(LinkIn(mail));
      // The folder's order says nothing about age, so a new mail is known by its token not having
      // been handed out before. Mails without a reset link give an empty token and are passed
      // over.
      if (!token.empty() && !seen_.count(token)) {
        seen_.insert(token);
        return token;
      }
    }
    ADD_FAILURE() << "no new reset link";
    return {};
  }

  // The token goes into the address as it is. A caller whose token holds characters special in a
  // URL has to encode it first.
  httplib::Result Page(const std::string& token) { return client_->Get("/reset?token=" + token); }

  // Builds the same URL-encoded body that the form would post. The second password is a parameter
  // of its own so that a mismatch can be sent.
  httplib::Result Submit(const std::string& token, const std::string& password, const std::string& again) {
    std::string body = "token=" + httplib::detail::encode_query_param(token) +
                       "&password=" + httplib::detail::encode_query_param(password) +
                       "&password_again=" + httplib::detail::encode_query_param(again);
    return client_->Post("/reset", body, "application/x-www-form-urlencoded");
  }

  // The tests' measure of what really changed: "1" when the login is accepted, "0" when it is
  // refused. Checking this rather than the page's wording shows the state of the account itself.
  std::string LoginStatus(const std::string& email, const std::string& password) {
    return StringOf(Post("login.php", {{"email", email}, {"password", password}})["status_code"]);
  }

  // Tokens already handed to a test, from reset mails and, in the derived fixture, from
  // confirmation mails too.
  std::set<std::string> seen_;
};

// Also false when no answer came at all. A test that expects a page without the form therefore
// asserts on the result as well where it must tell a refusal from a failed request.
bool IsForm(const httplib::Result& page) {
  return page && page->status == 200 && page->body.find("<form method=\"post\"") != std::string::npos;
}

TEST_F(PasswordResetTest, TheLinkInTheMailSetsANewPasswordOnce) {
  Register("ana@example.com", "old-pass");
  // Two links are asked for on one account: the second is used, and the first is kept to show that
  // it stops working along with it.
  std::string earlier = RequestToken("ana@example.com", 0);
  std::string token = RequestToken("ana@example.com", 1);

  std::vector<std::string> mails = DeliveredMails();
  ASSERT_FALSE(mails.empty());
  // Either mail will do here, since both go to the same address and the checks hold for both.
  const std::string& mail = mails.front();
  // The leading "\r\n" pins the match to the start of a header line. The `rfind(..., 0) == 0`
  // checks below mean "starts with", so Date has to be the very first header and the link has to
  // begin with the server's public address.
  EXPECT_NE(mail.find("\r\nTo: <ana@example.com>\r\n"), std::string::npos) << mail;
  EXPECT_NE(mail.find("\r\nSubject: Reset your Waymark password\r\n"), std::string::npos) << mail;
  EXPECT_EQ(mail.rfind("Date: ", 0), 0U) << mail;
  EXPECT_EQ(LinkIn(mail).rfind(server_->PublicUrl() + "/reset?token=", 0), 0U) << mail;
  EXPECT_TRUE(std::filesystem::is_empty(Outbox() / "tmp"));
  // The database holds a digest of the token, never the token.
  Statement stored = Db().Prepare("SELECT count(*) FROM password_resets WHERE token_hash = ?1 OR token_hash = ?2");
  // Both tokens are looked for in the hash column as they appear in the mails. A count of 0 means
  // neither was stored in that form.
  stored.Bind(1, token).Bind(2, earlier);
  ASSERT_TRUE(stored.Step());
  EXPECT_EQ(stored.Int(0), 0);

  httplib::Result form = Page(token);
  ASSERT_TRUE(IsForm(form)) << (form ? form->body : "no answer");
  // The form carries the token back to the server in a field of its own. The page thus contains a
  // working secret, which is why it must be marked "no-store".
  EXPECT_NE(form->body.find("value=\"" + token + "\""), std::string::npos);
  EXPECT_EQ(form->body.find("<script"), std::string::npos);
  EXPECT_EQ(form->get_header_value("Cache-Control"), "no-store");

  // A refused form keeps the link alive.
  httplib::Result mismatch = Submit(token, "new-pass", "new-pasz");
  ASSERT_TRUE(IsForm(mismatch));
  EXPECT_NE(mismatch->body.find("The two passwords are not the same"), std::string::npos);
  // The two passwords are equal in both of these submissions, so the mismatch check cannot be what
  // refuses them: one pair is empty, the other 1025 characters long.
  EXPECT_TRUE(IsForm(Submit(token, "", "")));
  EXPECT_TRUE(IsForm(Submit(token, std::string(1025, 'p'), std::string(1025, 'p'))));
  // After three refused forms the old password still has to work.
  EXPECT_EQ(LoginStatus("ana@example.com", "old-pass"), "1");

  httplib::Result done = Submit(token, "new-pass", "new-pass");
  ASSERT_TRUE(done);
  EXPECT_NE(done->body.find("Your password has been changed"), std::string::npos) << done->body;
  EXPECT_EQ(LoginStatus("ana@example.com", "new-pass"), "1");
  EXPECT_EQ(LoginStatus("ana@example.com", "old-pass"), "0");

  // The link works once, and the other link of the same account dies with it.
  httplib::Result unknown = Page(std::string(64, 'a'));
  ASSERT_TRUE(unknown);
  // A token of 64 letters that was never issued gives the reference page. Used links are compared
  // with it below, so that page must not be a form itself.
  EXPECT_FALSE(IsForm(unknown));
  // Status and body must equal those for a token that never existed, so nobody can learn from the
  // page that a link was once real. Submitting is tried as well as opening, because a form left
  // open in a browser can be posted after its link has died.
  for (const std::string& dead : {token, earlier}) {
    httplib::Result again = Page(dead);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, unknown->status);
    EXPECT_EQ(again->body, unknown->body);
    httplib::Result resubmit = Submit(dead, "third-pass", "third-pass");
    ASSERT_TRUE(resubmit);
    EXPECT_EQ(resubmit->body, unknown->body);
  }
  EXPECT_EQ(LoginStatus("ana@example.com", "third-pass"), "0");
}

TEST_F(PasswordResetTest, TheLinkExpiresAfterAnHour) {
  Register("bea@example.com", "old-pass");
  httplib::Result unknown = Page(std::string(64, 'b'));
  ASSERT_TRUE(unknown);
  struct Case {
    std::time_t wait;
    bool live;
  };
  // The limit itself is already too late: 59 * 60 = 3540 s leaves the link alive, 60 * 60 = 3600 s
  // does not. The clock is never set back between cases, but each case asks for a new link, so its
  // wait counts from that request.
  const Case cases[] = {{std::time_t{59} * 60, true}, {std::time_t{60} * 60, false}, {std::time_t{3} * 3600, false}};
  size_t sent = 0;
  for (const Case& c : cases) {
    // `sent` is the number of mails delivered so far (0, 1, 2), which is what RequestToken needs
    // to wait for the next one.
    std::string token = RequestToken("bea@example.com", sent++);
    Advance(c.wait);
    httplib::Result page = Page(token);
    ASSERT_TRUE(page);
    EXPECT_EQ(IsForm(page), c.live) << "after " << c.wait << " s";
    if (!c.live) {
      EXPECT_EQ(page->body, unknown->body);
      httplib::Result submit = Submit(token, "late-pass", "late-pass");
      ASSERT_TRUE(submit);
      EXPECT_EQ(submit->body, unknown->body);
    }
  }
  // The live link was opened but never submitted, and the late submissions were refused, so the
  // first password is still valid.
  EXPECT_EQ(LoginStatus("bea@example.com", "old-pass"), "1");
}

TEST_F(PasswordResetTest, UnknownAddressesGetTheSameAnswerAndNoMail) {
  Register("cleo@example.com");
  // The order of these two requests matters: were the known address asked for first, its mail
  // could arrive while one to the unknown address was still queued, and the check below would pass
  // too early.
  JsonDocument unknown = Post("forgotpassword.php", {{"email", "ghost@example.com"}});
  JsonDocument known = Post("forgotpassword.php", {{"email", "cleo@example.com"}});
  EXPECT_EQ(unknown, known);
  // One sender delivers in order: once the known address's mail is there, the other's would be.
  for (const std::string& mail : WaitForMails(1)) {
    EXPECT_NE(mail.find("\r\nTo: <cleo@example.com>\r\n"), std::string::npos) << mail;
    EXPECT_EQ(mail.find("ghost@"), std::string::npos) << mail;
  }
}

TEST_F(PasswordResetTest, ThePageEscapesTheAddressItShows) {
  // An apostrophe and an ampersand are allowed in the local part of an address but have a meaning
  // in HTML, so this address shows whether the page escapes both.
  Register("o'neil&co@example.com");
  std::string token = RequestToken("o'neil&co@example.com", 0);
  httplib::Result form = Page(token);
  ASSERT_TRUE(IsForm(form));
  EXPECT_NE(form->body.find("o&#39;neil&amp;co@example.com"), std::string::npos) << form->body;
  EXPECT_EQ(form->body.find("o'neil&co"), std::string::npos);

  // A token with markup in it is not echoed at all: it is not a token.
  httplib::Result odd = Page(httplib::detail::encode_query_param("\"><b>x</b>"));
  ASSERT_TRUE(odd);
  EXPECT_FALSE(IsForm(odd));
  // The value was percent-encoded for the request, so the server receives the quote and the tags
  // intact. A page that copied the token into its text would show the tag here.
  EXPECT_EQ(odd->body.find("<b>"), std::string::npos);
}

// The link of a mail confirming a new address, from its "http" to the end of the line.
std::string ConfirmLinkIn(const std::string& mail) {
  // Works as LinkIn does, but on the other path, so neither function accepts the other's link.
  // Tests use the pair to show that a mail holds no link of either kind.
  size_t at = mail.find("/confirm-email?token=");
  if (at == std::string::npos) return {};
  size_t start = mail.rfind("http", at);
  size_t end = mail.find_first_of("\r\n", at);
  return start == std::string::npos ? std::string() : mail.substr(start, end - start);
}

// A new e-mail address through the profile form, the mails it brings and the page of their link.
class EmailChangeTest : public PasswordResetTest {
 protected:
  // A part of the answer's message, to be searched for and not compared whole.
  static constexpr const char* kAsked = "confirmation link has been sent to the new e-mail address";

  std::vector<std::string> MailsTo(const std::string& to) const {
    std::vector<std::string> found;
    for (const std::string& mail : DeliveredMails()) {
      if (mail.find("\r\nTo: <" + to + ">\r\n") != std::string::npos) found.push_back(mail);
    }
    return found;
  }

  // Waits (bounded) until `count` mails to `to` lie in new/; returns them.
  std::vector<std::string> WaitForMailsTo(const std::string& to, size_t count) const {
    // Unlike WaitForMails, this counts one recipient's mails only, so mails to other addresses can
    // neither end the wait early nor spoil the count.
    auto end = Clock::now() + kMailWait;
    std::vector<std::string> mails = MailsTo(to);
    while (mails.size() < count && Clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      mails = MailsTo(to);
    }
    EXPECT_GE(mails.size(), count) << "no mail to " << to;
    return mails;
  }

  // Sends what the profile form sends, including a photo part with a file name but no content. An
  // empty `firstname` leaves that field out altogether instead of sending it blank.
  JsonDocument SaveProfile(const std::string& user, const std::string& email, const std::string& firstname = "") {
    httplib::MultipartFormDataItems items = {{"token", kDefaultToken, "", ""},
                                             {"id", user, "", ""},
                                             {"email", email, "", ""},
                                             {"profile_photo", "", "Profilephot.png", "image/png"}};
    if (!firstname.empty()) items.push_back({"firstname", firstname, "", ""});
    return PostMultipart("update_profile.php", items);
  }

  // Asks for `user`, now at `from`, to move to `email`; returns the token of the link mailed
  // there once the notice to `from` has come as well.
  std::string AskChange(const std::string& user, const std::string& from, const std::string& email) {
    // Both counts are taken before the form is sent. Taken afterwards, they could already include
    // the new mails, and the waits below would then expect one too many.
    const size_t before = MailsTo(email).size();
    const size_t notices = MailsTo(from).size();
    JsonDocument answer = SaveProfile(user, email);
    EXPECT_EQ(answer["status_code"].String().value_or(""), "1") << answer.Dump();
    // Waiting for the notice too leaves no mail of this request on its way, so a test can count
    // the mails to `from` afterwards without a late one disturbing it.
    WaitForMailsTo(from, notices + 1);
    for (const std::string& mail : WaitForMailsTo(email, before + 1)) {
      std::string token = TokenIn(ConfirmLinkIn(mail));
      if (!token.empty() && !seen_.count(token)) {
        seen_.insert(token);
        return token;
      }
    }
    ADD_FAILURE() << "no new confirmation link to " << email;
    return {};
  }

  httplib::Result ConfirmPage(const std::string& token) { return client_->Get("/confirm-email?token=" + token); }
  httplib::Result Confirm(const std::string& token, const std::string& password) {
    std::string body = "token=" + httplib::detail::encode_query_param(token) +
                       "&password=" + httplib::detail::encode_query_param(password);
    return client_->Post("/confirm-email", body, "application/x-www-form-urlencoded");
  }
};

TEST_F(EmailChangeTest, ANewAddressTakesEffectOnlyOnceItsLinkIsOpenedWithThePassword) {
  const std::string user = Register("old@example.com", "the-pass");
  const JsonDocument answer = SaveProfile(user, "New@Example.com", "Nia");
  EXPECT_EQ(answer["status_code"].String().value_or(""), "1") << answer.Dump();
  EXPECT_NE(answer["message"].String().value_or("").find(kAsked), std::string::npos) << answer.Dump();
  // The other fields change at once, the address does not.
  const JsonDocument before = Post("login.php", {{"email", "old@example.com"}, {"password", "the-pass"}});
  ASSERT_EQ(before["status_code"].String().value_or(""), "1");
  EXPECT_EQ(before["data"][0]["firstname"], "Nia");
  // Asking is not enough: the new address does not log in yet, even with the right password.
  EXPECT_EQ(LoginStatus("new@example.com", "the-pass"), "0");

  const std::vector<std::string> toNew = WaitForMailsTo("new@example.com", 1);
  const std::vector<std::string> toOld = WaitForMailsTo("old@example.com", 1);
  // The wait only guarantees at least one mail; these two checks make it exactly one to each
  // address.
  ASSERT_EQ(toNew.size(), 1U);
  ASSERT_EQ(toOld.size(), 1U);
  const std::string link = ConfirmLinkIn(toNew.front());
  EXPECT_EQ(link.rfind(server_->PublicUrl() + "/confirm-email?token=", 0), 0U) << toNew.front();
  // The old address is told, and gets no link.
  EXPECT_NE(toOld.front().find("New@Example.com"), std::string::npos) << toOld.front();
  EXPECT_TRUE(ConfirmLinkIn(toOld.front()).empty()) << toOld.front();
  EXPECT_TRUE(LinkIn(toOld.front()).empty()) << toOld.front();
  const std::string token = TokenIn(link);
  Statement stored = Db().Prepare("SELECT count(*) FROM email_changes WHERE token_hash = ?1");
  stored.Bind(1, token);
  ASSERT_TRUE(stored.Step());
  EXPECT_EQ(stored.Int(0), 0) << "the token itself is stored";

  // Opening the link shows a form; it changes nothing by itself, and never shows the account's
  // present address to whoever reads the new mailbox.
  httplib::Result form = ConfirmPage(token);
  ASSERT_TRUE(IsForm(form)) << (form ? form->body : "no answer");
  EXPECT_EQ(form->body.find("<script"), std::string::npos);
  EXPECT_EQ(form->body.find("old@example.com"), std::string::npos);
  EXPECT_EQ(form->get_header_value("Cache-Control"), "no-store");
  EXPECT_EQ(LoginStatus("old@example.com", "the-pass"), "1");

  struct Attempt {
    const char* password;
    const char* shows;
  };
  // The last entry is the right password with one letter more, which a comparison of the beginning
  // alone would accept. Wrong passwords here count towards the limit on failed logins, so more
  // rows could lock the account before the right one is tried below.
  const Attempt wrong[] = {{"", "Please enter the password of the account"},
                           {"not-the-pass", "The password is not correct"},
                           {"the-passs", "The password is not correct"}};
  for (const Attempt& attempt : wrong) {
    SCOPED_TRACE(attempt.password);
    httplib::Result refused = Confirm(token, attempt.password);
    ASSERT_TRUE(IsForm(refused));
    EXPECT_NE(refused->body.find(attempt.shows), std::string::npos) << refused->body;
  }
  EXPECT_EQ(LoginStatus("old@example.com", "the-pass"), "1");

  httplib::Result done = Confirm(token, "the-pass");
  ASSERT_TRUE(done);
  EXPECT_NE(done->body.find("Your e-mail address has been changed"), std::string::npos) << done->body;
  // The login is made in lower case although the address was typed with capitals: case does not
  // matter for finding the account, while the spelling is kept for display.
  const JsonDocument moved = Post("login.php", {{"email", "new@example.com"}, {"password", "the-pass"}});
  ASSERT_EQ(moved["status_code"].String().value_or(""), "1") << moved.Dump();
  EXPECT_EQ(moved["data"][0]["email"], "New@Example.com");  // as typed in the profile
  EXPECT_EQ(LoginStatus("old@example.com", "the-pass"), "0");
  // Once.
  httplib::Result unknown = ConfirmPage(std::string(64, 'c'));
  httplib::Result again = ConfirmPage(token);
  ASSERT_TRUE(unknown && again);
  EXPECT_FALSE(IsForm(unknown));
  EXPECT_EQ(again->body, unknown->body);
  // Saving the profile with the address it now has asks for nothing.
  EXPECT_EQ(SaveProfile(user, "new@example.com")["message"].String().value_or(""), "Profile updated successfully");
}

// Whoever holds a link needs the account's password, and gets no more guesses at it than
// the login gives.
TEST_F(EmailChangeTest, GuessesAtThePasswordOnThePageCountWithTheLogins) {
  const std::string user = Register("guessed@example.com", "the-pass");
  const std::string token = AskChange(user, "guessed@example.com", "thief@example.com");
  // Uses up exactly the number of failures the limits allow. Each wrong guess still gets the form
  // back.
  for (int i = 0; i < limits_.loginFailures; ++i) {
    ASSERT_TRUE(IsForm(Confirm(token, "guess-" + std::to_string(i))));
  }
  // The right password is sent on purpose: only the lock can refuse it now.
  httplib::Result locked = Confirm(token, "the-pass");
  ASSERT_TRUE(IsForm(locked));
  EXPECT_NE(locked->body.find("Too many wrong passwords"), std::string::npos) << locked->body;
  // The login refuses the right password as well, which shows that the page and the login share
  // one count.
  EXPECT_EQ(LoginStatus("guessed@example.com", "the-pass"), "0") << "the login let a locked guesser in";
  EXPECT_EQ(LoginStatus("thief@example.com", "the-pass"), "0");
}

// A link dies after a day, with a password change or a reset, and when another address is
// asked for; a dead link changes nothing even with the right password.
TEST_F(EmailChangeTest, ALinkDiesAfterADayAndWithThePasswordOrALaterRequest) {
  // One way for a link to end, or not. `then` runs between asking for the change and confirming
  // it, with the account's id and present address; `live` tells whether the link must survive it.
  // An ASSERT failing inside `then` leaves only the lambda, and the test goes on to its checks.
  struct Case {
    const char* name;
    std::function<void(const std::string& user, const std::string& email)> then;
    bool live;
  };
  const Case cases[] = {
      {"a day less a minute", [this](const std::string&, const std::string&) { Advance(std::time_t{24} * 3600 - 60); },
       true},
      {"a day", [this](const std::string&, const std::string&) { Advance(std::time_t{24} * 3600); }, false},
      {"the password changed",
       [this](const std::string& user, const std::string&) {
         // The new password equals the old one. The change itself has to end the link, and the
         // confirmation and logins after it can use "pass" in every case.
         ASSERT_EQ(
             Post("change_password.php", {{"id", user}, {"old_password", "pass"}, {"password", "pass"}})["status_code"]
                 .String()
                 .value_or(""),
             "1");
       },
       false},
      {"the password reset",
       [this](const std::string&, const std::string& email) {
         // Counted first because this address already holds the notice of the change asked for
         // before.
         const size_t before = MailsTo(email).size();
         ASSERT_EQ(Post("forgotpassword.php", {{"email", email}})["status"].String().value_or(""), "1");
         std::string reset;
         for (const std::string& mail : WaitForMailsTo(email, before + 1)) {
           // The notice has no reset link, so its token is empty and it is skipped.
           if (!TokenIn(LinkIn(mail)).empty()) reset = TokenIn(LinkIn(mail));
         }
         ASSERT_TRUE(Submit(reset, "pass", "pass"));
       },
       false},
      {"another address asked for",
       [this](const std::string& user, const std::string& email) { AskChange(user, email, "other-" + email); }, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case has its own pair of addresses, such as life0 and moved0, because accounts and the
    // advanced clock carry over from one case to the next.
    const std::string email = "life" + std::to_string(n) + "@example.com";
    const std::string moved = "moved" + std::to_string(n++) + "@example.com";
    const std::string user = Register(email, "pass");
    const std::string token = AskChange(user, email, moved);
    c.then(user, email);
    EXPECT_EQ(IsForm(ConfirmPage(token)), c.live);
    // Submitted even when the page has already refused the link, since the post must be refused on
    // its own account.
    httplib::Result confirmed = Confirm(token, "pass");
    ASSERT_TRUE(confirmed);
    // Exactly one of the two addresses may log in: the new one after a live link, the old one
    // after a dead one.
    EXPECT_EQ(LoginStatus(moved, "pass"), c.live ? "1" : "0") << confirmed->body;
    EXPECT_EQ(LoginStatus(email, "pass"), c.live ? "0" : "1");
  }
}

// A taken address gets the answer a free one gets; only its owner learns, by mail, that
// someone gave it. Saving again with the address waiting sends nothing more.
TEST_F(EmailChangeTest, ATakenAddressIsAnsweredAsAFreeOneAndItsOwnerTold) {
  Register("owner@example.com", "owner-pass");
  const std::string prober = Register("prober@example.com", "prober-pass");
  const std::string other = Register("other@example.com", "other-pass");
  // Capitals are used so that the address must be recognised as taken regardless of case.
  const JsonDocument taken = SaveProfile(prober, "OWNER@example.com");
  const JsonDocument free = SaveProfile(other, "free@example.com");
  // The whole documents are compared: a difference in any field would tell the asker that the
  // address has an account.
  EXPECT_EQ(taken, free);
  EXPECT_EQ(taken["status_code"].String().value_or(""), "1") << taken.Dump();

  const std::vector<std::string> toOwner = WaitForMailsTo("owner@example.com", 1);
  ASSERT_EQ(toOwner.size(), 1U);
  EXPECT_NE(toOwner.front().find("already has an account"), std::string::npos) << toOwner.front();
  EXPECT_TRUE(ConfirmLinkIn(toOwner.front()).empty()) << "a link to move a second account onto this address";
  EXPECT_EQ(WaitForMailsTo("prober@example.com", 1).size(), 1U);  // the notice
  // With these two waits all four mails are in: to the owner, the prober, the free address and the
  // other account. Without them the count taken next could still grow.
  WaitForMailsTo("free@example.com", 1);
  WaitForMailsTo("other@example.com", 1);
  const size_t mails = DeliveredMails().size();
  EXPECT_EQ(SaveProfile(prober, "owner@example.com"), taken);
  EXPECT_EQ(SaveProfile(other, "free@example.com"), free);
  // The sender delivers in order: a mail this save queued would be there before this one.
  RequestToken("owner@example.com", mails);
  // Only the reset mail just asked for may have been added. Had either repeated save queued a
  // mail, it would lie ahead of that one and raise the total.
  EXPECT_EQ(DeliveredMails().size(), mails + 1);
  EXPECT_EQ(LoginStatus("owner@example.com", "owner-pass"), "1");
  EXPECT_EQ(LoginStatus("prober@example.com", "prober-pass"), "1");
}

TEST_F(EmailChangeTest, ThePageEscapesTheAddressItShows) {
  const std::string user = Register("plain@example.com", "pass");
  const std::string token = AskChange(user, "plain@example.com", "o'neil&co@example.com");
  httplib::Result form = ConfirmPage(token);
  ASSERT_TRUE(IsForm(form));
  EXPECT_NE(form->body.find("o&#39;neil&amp;co@example.com"), std::string::npos) << form->body;
  EXPECT_EQ(form->body.find("o'neil&co"), std::string::npos);
  // The page that reports success shows the address too, so its escaping is checked separately
  // from the form's.
  httplib::Result done = Confirm(token, "pass");
  ASSERT_TRUE(done);
  EXPECT_NE(done->body.find("o&#39;neil&amp;co@example.com"), std::string::npos) << done->body;
  EXPECT_EQ(done->body.find("o'neil&co"), std::string::npos);
}

// Lowers the limit to two so that a third request already goes past it. It is set before the base
// SetUp runs, so that the fixture is built with it.
class FewChangeMails : public EmailChangeTest {
 protected:
  void SetUp() override {
    limits_.emailChangesPerAccount = 2;
    EmailChangeTest::SetUp();
  }
};

// Anyone may give any address for an account of theirs: past a few an hour, the address asked
// for gets no more mails, and the answer stays the same.
TEST_F(FewChangeMails, OneAddressGetsAFewMailsAnHourHoweverManyAccountsGiveIt) {
  std::vector<JsonDocument> answers;
  // Each account asks only once, so no account reaches a limit of two by itself. What stops the
  // third mail is the count for the address asked for.
  for (const char* from : {"one@example.com", "two@example.com", "three@example.com"}) {
    const std::string user = Register(from, "pass");
    answers.push_back(SaveProfile(user, "target@example.com"));
    WaitForMailsTo(from, 1);  // the notice, queued after the mail to the target (or none)
  }
  // The first request brought the target a mail and the third did not, yet the answers must not
  // differ.
  EXPECT_EQ(answers[0], answers[2]);
  EXPECT_EQ(MailsTo("target@example.com").size(), 2U);
  // One second more than an hour. The request after it must bring a third mail, and AskChange
  // returns a token only if that mail arrives.
  Advance(3601);
  const std::string late = Register("four@example.com", "pass");
  EXPECT_FALSE(AskChange(late, "four@example.com", "target@example.com").empty());
}

// Just enough of an SMTP server on loopback to take one mail.
TEST_F(PasswordResetTest, APasswordChangeEndsTheLinksAskedForBefore) {
  const std::string user = Register("change@example.com", "old-pass");
  const std::string token = RequestToken("change@example.com", 0);
  // Shows that the link works beforehand, so that its refusal below can be put down to the
  // password change.
  ASSERT_TRUE(IsForm(Page(token)));
  JsonDocument changed =
      Post("change_password.php", {{"id", user}, {"old_password", "old-pass"}, {"password", "new-pass"}});
  ASSERT_EQ(changed["status_code"].String().value_or(""), "1") << changed.Dump();
  EXPECT_FALSE(IsForm(Page(token))) << "a link asked for before the change still opens";
  // Posts the form directly, as a page opened before the change would, because refusing to show
  // the form does not prove that the post is refused.
  auto submitted = Submit(token, "taken-over", "taken-over");
  ASSERT_TRUE(submitted);
  EXPECT_EQ(LoginStatus("change@example.com", "taken-over"), "0");
  EXPECT_EQ(LoginStatus("change@example.com", "new-pass"), "1");
}

// The database, its WAL, the mails and the pictures hold ids, hashes and addresses: no other
// local user may read them, whatever the umask the server was started under.
TEST_F(PasswordResetTest, TheServersFilesAreItsUsersAlone) {
  namespace fs = std::filesystem;
  // The account and the reset mail put something on disk to check.
  Register("files@example.com", "a-pass");
  RequestToken("files@example.com", 0);
  // Keeps only the nine read, write and execute bits. For a path that does not exist the
  // permissions are `unknown`, which this mask turns into 0777, so a missing file or folder fails
  // the comparison instead of throwing.
  auto mode = [](const fs::path& path) {
    std::error_code ec;
    return fs::status(path, ec).permissions() & fs::perms::all;
  };
  // 0700 for folders and 0600 for files: nothing for the group or for others.
  constexpr fs::perms kFolder = fs::perms::owner_all;
  constexpr fs::perms kFile = fs::perms::owner_read | fs::perms::owner_write;
  const fs::path data = server_->Options().dataDir;
  EXPECT_EQ(mode(data), kFolder);
  EXPECT_EQ(mode(data / "media"), kFolder);
  EXPECT_EQ(mode(Outbox()), kFolder);
  int files = 0;
  for (const fs::path& folder : {data / "media", Outbox() / "new"}) {
    for (const auto& entry : fs::directory_iterator(folder)) {
      EXPECT_EQ(mode(entry.path()), kFile) << entry.path();
      ++files;
    }
  }
  // Keeps the loop from passing merely because the folders were empty.
  EXPECT_GE(files, 2);
  const std::string db = server_->Options().dbPath;
  // With PostgreSQL this setting is a connection address and not a path, so there is no file to
  // check. The write-ahead log is checked only if it is there at the moment.
  if (db.rfind("postgresql:", 0) != 0) {
    EXPECT_EQ(mode(db), kFile);
    if (fs::exists(db + "-wal")) {
      EXPECT_EQ(mode(db + "-wal"), kFile);
    }
  }
}

// An SMTP server for a single connection. The constructor opens the port, a thread holds the
// conversation, and Wait hands its result to the test. The thread and the test share `received_`
// and `finished_`, which are guarded by the mutex.
class SmtpSink {
 public:
  SmtpSink() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is left at 0, so the kernel picks a free one and getsockname reads it back. Tests
    // running side by side cannot collide on a fixed number.
    socklen_t size = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(listener_, 4) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      ADD_FAILURE() << "the SMTP sink cannot listen";
      return;
    }
    port_ = ntohs(address.sin_port);
    // Started last, once the port is known. All members are constructed before the constructor's
    // body runs, so the thread finds the mutex and the condition variable ready.
    thread_ = std::thread([this] { Serve(); });
  }
  ~SmtpSink() {
    // The thread still uses the listening socket, so it must end before that is closed. If no
    // client ever connects, this waits until the thread's own deadline has passed.
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
  }
  SmtpSink(const SmtpSink&) = delete;
  SmtpSink& operator=(const SmtpSink&) = delete;

  int Port() const { return port_; }

  // `from` and `to` hold the full command lines, such as "RCPT TO:<...>", not bare addresses.
  // `data` holds the mail's lines, each ending in "\r\n", without the closing dot.
  struct Received {
    std::string from;
    std::string to;
    std::string data;
  };
  // The mail once it was taken, or nullopt when none came in time.
  std::optional<Received> Wait() {
    std::unique_lock lock(mutex_);
    // The condition is checked before sleeping, so a mail that was taken before this call is not
    // missed. A conversation that ends without a mail sets the flag too, and then the result is
    // empty without waiting out the time.
    done_.wait_for(lock, kMailWait, [this] { return finished_; });
    return received_;
  }

 private:
  void Serve() {
    // One deadline for connecting and for all reads together, so a client that sends slowly cannot
    // stretch the conversation line by line.
    const auto end = Clock::now() + kMailWait;
    pollfd wait{listener_, POLLIN, 0};
    int fd =
        ::poll(&wait, 1, static_cast<int>(kMailWait.count() * 1000)) == 1 ? ::accept(listener_, nullptr, nullptr) : -1;
    Received got;
    bool complete = false;
    if (fd >= 0) {
      std::string buffer;
      // Returns the next line without its "\r\n", or nullopt at the deadline, on an error or when
      // the client closes. What was received beyond the line stays in `buffer` for the next call,
      // since one read may bring several lines or half of one.
      auto line = [&]() -> std::optional<std::string> {
        while (buffer.find("\r\n") == std::string::npos) {
          auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
          pollfd p{fd, POLLIN, 0};
          char chunk[4096];
          // The check on `left` is needed because poll takes a negative timeout to mean "wait for
          // ever".
          ssize_t n = left > 0 && ::poll(&p, 1, static_cast<int>(left)) == 1 ? ::recv(fd, chunk, sizeof chunk, 0) : -1;
          if (n <= 0) return std::nullopt;
          buffer.append(chunk, static_cast<size_t>(n));
        }
        size_t at = buffer.find("\r\n");
        std::string text = buffer.substr(0, at);
        buffer.erase(0, at + 2);
        return text;
      };
      auto say = [fd](const std::string& text) { (void)::send(fd, text.data(), text.size(), MSG_NOSIGNAL); };
      say("220 sink ESMTP\r\n");
      while (auto command = line()) {
        std::string verb = command->substr(0, 4);
        // A reply of one line announces no extensions, so the client is offered neither encryption
        // nor a login and goes straight on to the mail.
        if (verb == "EHLO" || verb == "HELO") {
          say("250 sink\r\n");
        } else if (verb == "MAIL") {
          got.from = *command;
          say("250 OK\r\n");
        } else if (verb == "RCPT") {
          got.to = *command;
          say("250 OK\r\n");
        } else if (verb == "DATA") {
          say("354 go on\r\n");
          while (auto text = line()) {
            // A line with nothing but a dot ends the mail and is not part of it.
            if (*text == ".") break;
            got.data += *text + "\r\n";
          }
          complete = true;
          say("250 OK\r\n");
        } else if (verb == "QUIT") {
          say("221 bye\r\n");
          break;
        } else {
          say("502 no\r\n");
        }
      }
      ::close(fd);
    }
    std::lock_guard lock(mutex_);
    if (complete) received_ = got;
    // Set whether or not a mail was taken, so that Wait does not sit out its full time after a
    // failed conversation.
    finished_ = true;
    done_.notify_all();
  }

  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  std::optional<Received> received_;
};

class SmtpResetTest : public PasswordResetTest {
 protected:
  // The sink is a member, so it is constructed, and its port known, before the test's SetUp can
  // run.
  void Configure(ServerOptions& options) override {
    options.smtpUrl = "smtp://127.0.0.1:" + std::to_string(sink_.Port());
    options.smtpFrom = "reset@waymark.test";
  }
  SmtpSink sink_;
};

TEST_F(SmtpResetTest, TheMailGoesToTheSmtpServerWithAWorkingLink) {
  Register("dora@example.com", "old-pass");
  JsonDocument answer = Post("forgotpassword.php", {{"email", "dora@example.com"}});
  EXPECT_EQ(answer["status"].String().value_or(""), "1");
  std::optional<SmtpSink::Received> mail = sink_.Wait();
  ASSERT_TRUE(mail) << "the SMTP server got no mail";
  // The envelope is compared as whole command lines, so an extra parameter after the address would
  // fail the test as well.
  EXPECT_EQ(mail->from, "MAIL FROM:<reset@waymark.test>");
  EXPECT_EQ(mail->to, "RCPT TO:<dora@example.com>");
  EXPECT_NE(mail->data.find("\r\nTo: <dora@example.com>\r\n"), std::string::npos) << mail->data;
  // With an SMTP server configured, no mail may be left in the outbox. The folder may not exist at
  // all, and is_empty would throw then, hence the check before it.
  EXPECT_FALSE(std::filesystem::exists(Outbox() / "new") && !std::filesystem::is_empty(Outbox() / "new"));

  // The token is taken from the mail as it came over the wire, so this also shows that sending did
  // not break the link across lines.
  std::string token = TokenIn(LinkIn(mail->data));
  ASSERT_TRUE(IsForm(Page(token))) << mail->data;
  httplib::Result done = Submit(token, "smtp-pass", "smtp-pass");
  ASSERT_TRUE(done);
  EXPECT_EQ(LoginStatus("dora@example.com", "smtp-pass"), "1");
}

}  // namespace
}  // namespace server::testing

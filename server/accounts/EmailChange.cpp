#include "server/accounts/EmailChange.h"

#include <chrono>
#include <iostream>
#include <optional>

#include "server/accounts/Crypto.h"
#include "server/accounts/EmailAddress.h"
#include "server/accounts/LinkPage.h"
#include "server/accounts/Mailer.h"
#include "server/accounts/Throttle.h"
#include "server/core/CivilTime.h"
#include "server/endpoints/RequestContext.h"
#include "server/http/FormInput.h"
#include "server/storage/Database.h"

namespace server {
namespace {

constexpr std::string_view kTitle = "Waymark: new e-mail address";
constexpr const char* kDeadLink =
    "<h1>This link does not work any more</h1>\n"
    "<p>A link to confirm a new e-mail address works once, for one day, and only until the account's password "
    "changes or another address is asked for. Save the new address in the app again for a new link.</p>\n";
constexpr const char* kTryAgain = "The address could not be changed, please try again";

struct LiveChange {
  std::int64_t id = 0;
  std::string userId;
  std::string email;     // the new address, in its normal form
  std::string shown;     // the new address as typed
  std::string oldEmail;  // the account's address now
  std::string hash;      // the account's password hash
};

// Stamped and compared in UTC, like the reset links: every server of a deployment reads the
// expiry alike, whatever its zone.
std::string NowUtc(const RequestContext& ctx) { return FormatDateTime(ToUtc(ctx.now)); }

std::int64_t EpochSeconds(const RequestContext& ctx) {
  return std::chrono::duration_cast<std::chrono::seconds>(ctx.now.time_since_epoch()).count();
}

std::optional<LiveChange> FindLive(RequestContext& ctx, const std::string& token) {
  if (!LinkPage::IsToken(token)) return std::nullopt;
  Statement st = ctx.db.Prepare(
      "SELECT c.id, c.user_id, c.email, COALESCE(c.email_typed, c.email), u.email, u.password_hash "
      "FROM email_changes c JOIN users u ON u.id = c.user_id "
      "WHERE c.token_hash = ?1 AND c.used = 0 AND c.expires_at > ?2");
  st.Bind(1, Crypto::Digest(token)).Bind(2, NowUtc(ctx));
  if (!st.Step()) return std::nullopt;
  return LiveChange{st.Int(0), st.Text(1), st.Text(2), st.Text(3), st.Text(4), st.Text(5)};
}

HttpResponse Page(const std::string& content) { return LinkPage::Page(kTitle, content); }

HttpResponse Form(const LiveChange& change, const std::string& token, const std::string& problem) {
  // The account's present address is not shown: whoever reads the new mailbox need not be its owner.
  std::string content = "<h1>Confirm your new e-mail address</h1>\n<p>To make " + LinkPage::EscapeHtml(change.shown) +
                        " the address of the Waymark account that asked for it, enter that account's password.</p>\n";
  if (!problem.empty()) content += "<p><strong>" + LinkPage::EscapeHtml(problem) + "</strong></p>\n";
  // The form posts beside this page, so it works under any public base path.
  content += R"(<form method="post" action=")" + std::string(EmailChange::kPath.substr(1)) +
             "\">\n<input type=\"hidden\" name=\"token\" value=\"" + LinkPage::EscapeHtml(token) +
             "\">\n<p><label>Password <input type=\"password\" name=\"password\" autocomplete=\"current-password\" "
             "maxlength=\"" +
             std::to_string(Crypto::kMaxPasswordBytes) +
             "\" required></label></p>\n"
             "<p><button type=\"submit\">Use the new address</button></p>\n</form>\n";
  return Page(content);
}

HttpResponse DeadLink() { return Page(kDeadLink); }

void Send(RequestContext& ctx, Mailer::Mail mail) {
  mail.date = ctx.now;
  if (ctx.mailer == nullptr || !ctx.mailer->Enqueue(mail)) {
    std::cerr << "waymark-server: a mail about an e-mail address change could not be queued" << std::endl;
  }
}

}  // namespace

bool EmailChange::IsWaiting(RequestContext& ctx, const std::string& userId, const std::string& email) {
  Statement st =
      ctx.db.Prepare("SELECT 1 FROM email_changes WHERE user_id = ?1 AND email = ?2 AND used = 0 AND expires_at > ?3");
  st.Bind(1, userId).Bind(2, email).Bind(3, NowUtc(ctx));
  return st.Step();
}

std::string EmailChange::Record(RequestContext& ctx, const std::string& userId, const std::string& email,
                                const std::string& typed) {
  // One address at a time: a later request ends the links of the earlier ones.
  if (!EndLinks(ctx.db, userId)) return {};
  std::string token = Crypto::RandomHex(32);
  const CivilDateTime requested = ToUtc(ctx.now);
  const CivilDateTime expiry = CivilFromMinutes(MinutesSinceEpoch(requested) + kLifetimeMinutes);
  Statement insert = ctx.db.Prepare(
      "INSERT INTO email_changes (user_id, email, token_hash, requested_at, expires_at, email_typed) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  insert.Bind(1, userId).Bind(2, email).Bind(3, Crypto::Digest(token)).Bind(6, typed);
  insert.Bind(4, FormatDateTime(requested)).Bind(5, FormatDateTime(expiry));
  if (!insert.Run()) return {};
  return token;
}

void EmailChange::SendMails(RequestContext& ctx, const std::string& userId, const std::string& oldEmail,
                            const std::string& email, const std::string& typed, const std::string& token) {
  // Whether the address has an account shows only in the mail to that address, which only its
  // owner reads; the answer to the request is the same either way.
  bool taken = false;
  {
    Statement st = ctx.db.Prepare("SELECT 1 FROM users WHERE email = ?1 AND id <> ?2");
    st.Bind(1, email).Bind(2, userId);
    taken = st.Step();
  }
  // Anyone may ask to move an account of theirs to any address: the mails one address gets
  // for it are counted, like reset mails, so that nobody's mailbox fills with them.
  constexpr int kHour = 3600;
  const std::int64_t now = EpochSeconds(ctx);
  const bool mailNew =
      Throttle::Count(ctx.db, "email-change-mail", email, now - kHour) < ctx.limits.emailChangesPerAccount;
  if (mailNew) {
    Throttle::Record(ctx.db, "email-change-mail", email, now);
    Mailer::Mail mail;
    mail.to = email;
    if (taken) {
      mail.subject = "Your address was given for another Waymark account";
      mail.text =
          "Hello,\n\n"
          "someone asked to move another Waymark account to this e-mail address. This address already "
          "has an account, so nothing was changed.\n"
          "If it was you, log in with this address instead; if you forgot its password, the app can mail you a "
          "link to set a new one. Otherwise ignore this mail.\n";
    } else {
      mail.subject = "Confirm your new Waymark e-mail address";
      mail.text =
          "Hello,\n\n"
          "someone asked to make this the e-mail address of a Waymark account.\n"
          "To confirm, open this link within a day and enter the account's password:\n\n" +
          ctx.publicUrl + std::string(kPath) + "?token=" + token +
          "\n\n"
          "The link works once. If you did not ask for it, ignore this mail: nothing changes.\n";
    }
    Send(ctx, std::move(mail));
  }
  Mailer::Mail notice;
  notice.to = oldEmail;
  notice.subject = "Your Waymark e-mail address is to change";
  notice.text =
      "Hello,\n\n"
      "someone asked to change the e-mail address of the Waymark account of this address to " +
      typed +
      ".\n"
      "It changes only once the link mailed to that address is opened and the account's password is entered.\n"
      "If it was not you, change your password in the app: that ends the link.\n";
  Send(ctx, std::move(notice));
}

bool EmailChange::EndLinks(Database& db, const std::string& userId) {
  Statement end = db.Prepare("UPDATE email_changes SET used = 1 WHERE user_id = ?1 AND used = 0");
  end.Bind(1, userId);
  return end.Run();
}

HttpResponse EmailChange::ShowForm(RequestContext& ctx, const FormInput& form) {
  const std::string token = form.Trimmed("token");
  std::optional<LiveChange> change = FindLive(ctx, token);
  if (!change) return DeadLink();
  return Form(*change, token, "");
}

HttpResponse EmailChange::Submit(RequestContext& ctx, const FormInput& form) {
  const std::string token = form.Trimmed("token");
  std::optional<LiveChange> change = FindLive(ctx, token);
  if (!change) return DeadLink();
  if (!form.BadEncodingField().empty()) return Form(*change, token, "The password is not valid text");
  std::string password = form.Get("password").value_or("");
  if (password.empty()) return Form(*change, token, "Please enter the password of the account");
  if (password.size() > Crypto::kMaxPasswordBytes) return Form(*change, token, "The password is not correct");

  // Guesses here and at the login are one count, per account and client address: whoever
  // holds the link cannot try passwords without end.
  const std::string guesser = EmailAddress::Normalize(change->oldEmail).value_or(change->oldEmail) + " " + ctx.client;
  const std::int64_t now = EpochSeconds(ctx);
  {
    Transaction tx(ctx.db, "attempts:login:" + guesser);
    if (Throttle::Count(ctx.db, "login", guesser, now - ctx.limits.loginWindowSeconds) >= ctx.limits.loginFailures) {
      return Form(*change, token, "Too many wrong passwords for this account from your address, please try later");
    }
    Throttle::Record(ctx.db, "login", guesser, now);
    tx.Commit();
  }
  bool verified = false;
  const bool reconnected = ctx.WithoutDatabase([&] { verified = Crypto::VerifyPassword(change->hash, password); });
  Crypto::Wipe(password);
  if (!reconnected) return Form(*change, token, kTryAgain);
  if (!verified) return Form(*change, token, "The password is not correct");
  Throttle::Forget(ctx.db, "login", guesser);

  // Claimed under the address's name, as a sign-up claims it.
  Transaction tx(ctx.db, "email:" + change->email);
  if (!tx.Ok()) return Form(*change, token, kTryAgain);
  // Taking the token is the check: of two posts of one link, or a post and a password change
  // meanwhile, only one finds it open.
  Statement take =
      ctx.db.Prepare("UPDATE email_changes SET used = 1 WHERE id = ?1 AND used = 0 AND expires_at > ?2 RETURNING id");
  take.Bind(1, change->id).Bind(2, NowUtc(ctx));
  const bool taken = take.Step();
  const bool failed = take.Failed();
  take.Reset();  // SQLite commits no transaction with a statement still running
  if (failed) return Form(*change, token, kTryAgain);
  if (!taken) return DeadLink();
  {
    Statement other = ctx.db.Prepare("SELECT 1 FROM users WHERE email = ?1 AND id <> ?2");
    other.Bind(1, change->email).Bind(2, change->userId);
    if (other.Step()) {
      return Page("<h1>This address already has an account</h1>\n<p>" + LinkPage::EscapeHtml(change->shown) +
                  " belongs to another Waymark account now, so this account keeps its address.</p>\n");
    }
  }
  Statement update = ctx.db.Prepare("UPDATE users SET email = ?1, email_typed = ?4, updated_at = ?2 WHERE id = ?3");
  update.Bind(1, change->email).Bind(2, FormatDateTime(ToLocal(ctx.now))).Bind(3, change->userId);
  update.Bind(4, change->shown);
  if (!update.Run() || !EndLinks(ctx.db, change->userId) || !tx.Commit()) {
    return Form(*change, token, kTryAgain);
  }
  return Page("<h1>Your e-mail address has been changed</h1>\n<p>Log in to Waymark with " +
              LinkPage::EscapeHtml(change->shown) + " from now on.</p>\n");
}

}  // namespace server

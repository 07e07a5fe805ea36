/*
 * Serves the page a reset link opens and sets the new password. ShowForm and Submit both start
 * with FindLive, which finds the request by the token's digest; ShowForm only reads, so opening
 * the link does not use it up. Submit checks the input, hashes the password outside the database,
 * then takes the token, stores the hash and ends the account's other links in one transaction. Bad
 * input and failed steps bring the form back with a message, while a token that is not live gets
 * the dead-link page.
 */
#include "server/accounts/PasswordReset.h"

#include <optional>

#include "server/accounts/Crypto.h"
#include "server/accounts/EmailChange.h"
#include "server/accounts/LinkPage.h"
#include "server/core/CivilTime.h"
#include "server/endpoints/RequestContext.h"
#include "server/http/FormInput.h"
#include "server/storage/Database.h"

namespace server {
namespace {

constexpr std::string_view kTitle = "Waymark: new password";

constexpr const char* kDeadLink =
    "<h1>This link does not work any more</h1>\n"
    "<p>A link to reset a password works once, and for one hour. Ask the app for a new one.</p>\n";
constexpr const char* kDone =
    "<h1>Your password has been changed</h1>\n<p>Log in to Waymark with the new password.</p>\n";

struct LiveReset {
  int64_t id = 0;
  std::string userId;
  std::string email;
};

// Reset links are stamped in UTC (see AccountService::ForgotPassword).
std::string NowUtc(const RequestContext& ctx) { return FormatDateTime(ToUtc(ctx.now)); }

// The reset that `token` opens: asked for by an account, not used and not expired.
std::optional<LiveReset> FindLive(RequestContext& ctx, const std::string& token) {
  if (!LinkPage::IsToken(token)) return std::nullopt;
  // The expiry is compared as text, which matches time order because both sides run from year down
  // to second at fixed widths: 2024-05-01 09:00:00 sorts before 2024-05-01 10:00:00. The join
  // finds nothing when the user row is gone.
  Statement st = ctx.db.Prepare(
      "SELECT r.id, r.user_id, COALESCE(u.email_typed, u.email) FROM password_resets r JOIN users u ON u.id = "
      "r.user_id "
      "WHERE r.token_hash = ?1 AND r.used = 0 AND r.expires_at > ?2");
  st.Bind(1, Crypto::Digest(token)).Bind(2, NowUtc(ctx));
  if (!st.Step()) return std::nullopt;
  return LiveReset{st.Int(0), st.Text(1), st.Text(2)};
}

HttpResponse ResetPage(const std::string& content) { return LinkPage::Page(kTitle, content); }

// Carries the token on in a hidden field, since the form's target has no query. Typed passwords
// are not echoed, so both fields are empty again after an error.
HttpResponse Form(const LiveReset& reset, const std::string& token, const std::string& problem) {
  std::string content =
      "<h1>Choose a new password</h1>\n<p>For the Waymark account " + LinkPage::EscapeHtml(reset.email) + ".</p>\n";
  if (!problem.empty()) content += "<p><strong>" + LinkPage::EscapeHtml(problem) + "</strong></p>\n";
  // The browser counts characters and the server bytes: a password of this many two-byte letters
  // passes maxlength but is twice too long, so Submit checks the size itself.
  const std::string limit = std::to_string(Crypto::kMaxPasswordBytes);
  // The form posts to "reset" beside this page, so it works under any public base path.
  content += "<form method=\"post\" action=\"reset\">\n<input type=\"hidden\" name=\"token\" value=\"" +
             LinkPage::EscapeHtml(token) +
             "\">\n"
             "<p><label>New password <input type=\"password\" name=\"password\" autocomplete=\"new-password\" "
             "maxlength=\"" +
             limit +
             "\" required></label></p>\n"
             "<p><label>New password again <input type=\"password\" name=\"password_again\" "
             "autocomplete=\"new-password\" maxlength=\"" +
             limit +
             "\" required></label></p>\n"
             "<p><button type=\"submit\">Set the password</button></p>\n</form>\n";
  return ResetPage(content);
}

HttpResponse DeadLink() { return ResetPage(kDeadLink); }

}  // namespace

// The token goes into the link without URL escaping, which holds for the hex digits that IsToken
// accepts. kPath brings its own slash after publicUrl.
Mailer::Mail PasswordReset::MailFor(const RequestContext& ctx, const std::string& email, const std::string& token) {
  Mailer::Mail mail;
  mail.to = email;
  mail.subject = "Reset your Waymark password";
  mail.date = ctx.now;
  mail.text =
      "Hello,\n\n"
      "someone asked to reset the password of the Waymark account of this e-mail address.\n"
      "To choose a new password, open this link within one hour:\n\n" +
      ctx.publicUrl + std::string(kPath) + "?token=" + token +
      "\n\n"
      "The link works once. If you did not ask for it, ignore this mail: your password stays as it is.\n";
  return mail;
}

HttpResponse PasswordReset::ShowForm(RequestContext& ctx, const FormInput& form) {
  std::string token = form.Trimmed("token");
  std::optional<LiveReset> reset = FindLive(ctx, token);
  if (!reset) return DeadLink();
  return Form(*reset, token, "");
}

HttpResponse PasswordReset::Submit(RequestContext& ctx, const FormInput& form) {
  std::string token = form.Trimmed("token");
  std::optional<LiveReset> reset = FindLive(ctx, token);
  if (!reset) return DeadLink();
  if (!form.BadEncodingField().empty()) return Form(*reset, token, "The password is not valid text");
  std::string password = form.Get("password").value_or("");
  std::string again = form.Get("password_again").value_or("");
  if (password.empty() || again.empty()) return Form(*reset, token, "Please enter the new password twice");
  if (password.size() > Crypto::kMaxPasswordBytes) return Form(*reset, token, "The password is too long");
  if (password != again) return Form(*reset, token, "The two passwords are not the same");

  // Hashed before the write lock is taken: argon2id takes longer than the whole transaction.
  std::optional<std::string> hash;
  // ctx.db must not be touched inside the lambda, and afterwards only when this returned true. The
  // error form below needs just the values already read into reset.
  const bool reconnected = ctx.WithoutDatabase([&] { hash = Crypto::HashPassword(password); });
  // Only the hash is needed from here on, so both plain copies go before the transaction begins.
  Crypto::Wipe(password);
  Crypto::Wipe(again);
  if (!reconnected || !hash) return Form(*reset, token, "The password could not be changed, please try again");
  const std::string now = NowUtc(ctx);
  Transaction tx(ctx.db, "user:" + reset->userId);
  if (!tx.Ok()) return Form(*reset, token, "The password could not be changed, please try again");
  // Taking the token is the check: of two posts of one link, only one finds it unused.
  Statement take =
      ctx.db.Prepare("UPDATE password_resets SET used = 1 WHERE id = ?1 AND used = 0 AND expires_at > ?2 RETURNING id");
  take.Bind(1, reset->id).Bind(2, now);
  const bool taken = take.Step();
  // Step gives false both for no matching row and for a database error. Asking here tells them
  // apart: an error invites another try, while no row means the link was used or expired since
  // FindLive.
  const bool failed = take.Failed();
  take.Reset();  // SQLite commits no transaction with a statement still running
  if (failed) return Form(*reset, token, "The password could not be changed, please try again");
  if (!taken) return DeadLink();
  Statement update = ctx.db.Prepare("UPDATE users SET password_hash = ?1, updated_at = ?2 WHERE id = ?3");
  // updated_at is stored in local time, unlike expires_at above, which is compared in UTC.
  update.Bind(1, *hash).Bind(2, FormatDateTime(ToLocal(ctx.now))).Bind(3, reset->userId);
  // Other links the account asked for, reset or new address, die with this one: they were
  // meant for the old password.
  Statement others = ctx.db.Prepare("UPDATE password_resets SET used = 1 WHERE user_id = ?1 AND used = 0");
  others.Bind(1, reset->userId);
  // The chain stops at the first failure, so Commit is reached only when the new hash is stored
  // and the older links are ended; the password never changes while those stay open.
  if (!update.Run() || !others.Run() || !EmailChange::EndLinks(ctx.db, reset->userId) || !tx.Commit()) {
    return Form(*reset, token, "The password could not be changed, please try again");
  }
  return ResetPage(kDone);
}

}  // namespace server

#pragma once
// Moving an account to another e-mail address. The user id that every form carries must not be
// enough to move an account to a mailbox someone else reads (and from there, with a reset
// link, to a password someone else knows), so a profile save only asks for the change: the new
// address is mailed a link, the old one a notice, and the page the link opens asks for the
// account's password before it changes the address. A link works once, for a day, and dies
// when the password changes or a later change is asked for. Only a digest of its token is
// stored. The page is plain HTML without script, like the reset page.
#include <cstdint>
#include <string>
#include <string_view>

#include "server/http/HttpListener.h"

namespace server {

class Database;
class FormInput;
struct RequestContext;

class EmailChange {
 public:
  static constexpr std::string_view kPath = "/confirm-email";
  static constexpr std::int64_t kLifetimeMinutes = std::int64_t{24} * 60;

  // True when the account already waits for a live link to `email` (in its normal form): a
  // profile saved again with the address it asked for is not a new request.
  static bool IsWaiting(RequestContext& ctx, const std::string& userId, const std::string& email);
  // In the caller's transaction: ends the account's earlier requests and records one for
  // `email` (the normal form; `typed` is the text the account shows once it is confirmed);
  // returns the new link's token, empty when it could not be written.
  static std::string Record(RequestContext& ctx, const std::string& userId, const std::string& email,
                            const std::string& typed);
  // Once the request is committed: the link to the new address (or, when that address
  // already has an account, a notice to its owner that nothing changed) and a notice to the
  // old address. A few mails an hour at most go to one new address.
  static void SendMails(RequestContext& ctx, const std::string& userId, const std::string& oldEmail,
                        const std::string& email, const std::string& typed, const std::string& token);
  // Ends every open request of the account (its password changed); false on a database error.
  static bool EndLinks(Database& db, const std::string& userId);

  // GET: the form asking for the password when the form's "token" is a live one.
  static HttpResponse ShowForm(RequestContext& ctx, const FormInput& form);
  // POST: "token" and "password"; the address changes when the password is the account's.
  static HttpResponse Submit(RequestContext& ctx, const FormInput& form);
};

}  // namespace server

#pragma once
// The page a reset mail links to: GET /reset?token=... shows a form for the new password,
// POST /reset with the token and the password twice sets it. A token works once, within an
// hour of the request; only its digest is stored. The pages are plain HTML without script,
// every value they echo is escaped, and a link that is unknown, used or expired gets the one
// same answer.
#include <string>
#include <string_view>

#include "server/HttpListener.h"
#include "server/Mailer.h"

namespace server {

class FormInput;
struct RequestContext;

class PasswordReset {
 public:
  static constexpr std::string_view kPath = "/reset";

  // The mail to `email` that carries the link for `token`.
  static Mailer::Mail MailFor(const RequestContext& ctx, const std::string& email, const std::string& token);
  // GET: the form when the form's "token" is a live one.
  static HttpResponse ShowForm(RequestContext& ctx, const FormInput& form);
  // POST: "token", "password" and "password_again".
  static HttpResponse Submit(RequestContext& ctx, const FormInput& form);

  // Text for HTML content and quoted attribute values.
  static std::string EscapeHtml(std::string_view text);
  // One of the server's own pages for a link in a mail: plain HTML titled `title` (escaped
  // here), kept by no cache, sending no referrer, and allowed no script.
  static HttpResponse Page(std::string_view title, const std::string& content);
  // True when `token` has the shape of a mailed link's token (Crypto::RandomHex(32)); any
  // other text is never looked up.
  static bool IsToken(std::string_view token);
};

}  // namespace server

#pragma once
// The page a reset mail links to: GET /reset?token=... shows a form for the new password,
// POST /reset with the token and the password twice sets it. A token works once, within an
// hour of the request; only its digest is stored. The pages are plain HTML without script,
// every value they echo is escaped, and a link that is unknown, used or expired gets the one
// same answer.
#include <string>
#include <string_view>

#include "server/accounts/Mailer.h"
#include "server/http/HttpListener.h"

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
};

}  // namespace server

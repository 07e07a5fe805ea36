#pragma once
// What the pages that links in mails open have in common (the reset page, the e-mail change
// page): the shape of a link's token, escaping, and the page around their content.
#include <string>
#include <string_view>

#include "server/http/HttpTypes.h"

namespace server {

class LinkPage {
 public:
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

/*
 * Builds the HTML responses behind mailed links and checks the shape of their tokens. Page escapes
 * only its title and takes the content as finished HTML, so a caller must pass each value it
 * echoes through EscapeHtml first. No state is kept between calls.
 */
#include "server/accounts/LinkPage.h"

namespace server {
namespace {

// Crypto::RandomHex(32): 64 hex digits. Anything else is not looked up at all.
constexpr size_t kTokenLength = 64;

constexpr const char* kPageTail = "</body></html>\n";

}  // namespace

std::string LinkPage::EscapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // One pass over the input: the ampersand of an entity written here is never read again, so
  // nothing is escaped twice.
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

bool LinkPage::IsToken(std::string_view token) {
  if (token.size() != kTokenLength) return false;
  for (char c : token) {
    // Lower case only: a token whose letters were turned into capitals is refused.
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

HttpResponse LinkPage::Page(std::string_view title, const std::string& content) {
  HttpResponse page;
  page.contentType = "text/html; charset=utf-8";
  page.body =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>" +
      EscapeHtml(title) + "</title></head><body>\n" + content + kPageTail;
  // The address holds the token: no cache keeps it and no other site learns it as referrer.
  page.headers.emplace_back("Cache-Control", "no-store");
  page.headers.emplace_back("Referrer-Policy", "no-referrer");
  // Forms may post only to this origin, and no page may show this one in a frame.
  page.headers.emplace_back("Content-Security-Policy",
                            "default-src 'none'; form-action 'self'; frame-ancestors 'none'");
  page.headers.emplace_back("X-Content-Type-Options", "nosniff");
  return page;
}

}  // namespace server

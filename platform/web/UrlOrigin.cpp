/*
 * Splits a URL with curl's parser into a lower-cased scheme and host plus a port, so two origins
 * compare equal whatever the letter case of their URLs. Parse fills the fields; IsLoopback and
 * Text work from these alone. Each part curl hands out is copied into a string, then freed.
 */
#include "platform/web/UrlOrigin.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "platform/engine/NumberText.h"

namespace platform::web {
namespace {

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

struct PartDeleter {
  void operator()(char* part) const { curl_free(part); }
};

std::string Part(CURLU* url, CURLUPart which, unsigned flags) {
  char* raw = nullptr;
  if (curl_url_get(url, which, &raw, flags) != CURLUE_OK || raw == nullptr) return {};
  const std::unique_ptr<char, PartDeleter> owned(raw);
  return std::string(raw);
}

// Taking unsigned char matters: tolower is undefined for negative values other than EOF.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

Result<UrlOrigin> UrlOrigin::Parse(const std::string& url) {
  const std::unique_ptr<CURLU, UrlDeleter> handle(curl_url());
  if (!handle) return Failure("cannot read URLs: out of memory");
  // Flags of 0 let curl guess no scheme, so "example.com/x" fails here.
  if (curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
    return Failure("not an absolute URL: " + url);
  }
  UrlOrigin origin;
  origin.scheme = Lower(Part(handle.get(), CURLUPART_SCHEME, 0));
  origin.host = Lower(Part(handle.get(), CURLUPART_HOST, 0));
  const std::string port = Part(handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (origin.scheme.empty() || origin.host.empty()) return Failure("not an absolute URL: " + url);
  if (const Result<int> number = ParseWholeNumber(port)) origin.port = *number;
  return origin;
}

bool UrlOrigin::IsLoopback() const {
  // "localhost" is answered by curl itself, never by a name server that could be lied to.
  if (host == "localhost") return true;
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    in6_addr address{};
    // inet_pton takes no brackets: "[::1]" becomes "::1".
    const std::string literal = host.substr(1, host.size() - 2);
    return inet_pton(AF_INET6, literal.c_str(), &address) == 1 && IN6_IS_ADDR_LOOPBACK(&address);
  }
  // Only a numeric address counts: "127.example.com" is a name like any other.
  in_addr address{};
  if (inet_pton(AF_INET, host.c_str(), &address) != 1) return false;
  return (ntohl(address.s_addr) >> 24) == 127;
}

std::string UrlOrigin::Text() const { return scheme + "://" + host + ":" + std::to_string(port); }

}  // namespace platform::web

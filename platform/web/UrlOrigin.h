#pragma once
// Where a URL points as far as trust goes: scheme, host and port. Two URLs with the same
// origin reach the same server; a form may follow a redirect only within one.
#include <string>

#include "platform/engine/Result.h"

namespace platform::web {

struct UrlOrigin {
  std::string scheme;  // lower case: "http", "https"
  std::string host;    // lower case; an IPv6 literal keeps its brackets: "[::1]"
  long port = 0;       // the scheme's default when the URL names none

  // Fails for text that is no absolute URL with a host.
  static Result<UrlOrigin> Parse(const std::string& url);

  // localhost, 127.0.0.0/8 or ::1: traffic that never leaves the machine.
  bool IsLoopback() const;
  // Plain http to a host other than loopback: what travels is readable on the way.
  bool InClear() const { return scheme == "http" && !IsLoopback(); }
  // "https://example.com:8443", for messages; never the path or the query.
  std::string Text() const;

  bool operator==(const UrlOrigin&) const = default;
};

}  // namespace platform::web

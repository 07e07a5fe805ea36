#pragma once
// The one form in which the server stores and compares e-mail addresses, and what it takes
// for one: two addresses that a person cannot tell apart on screen must not become two accounts.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace server {

class EmailAddress {
 public:
  static constexpr std::size_t kMaxLength = 254;

  // The address as stored and looked up: blanks around it removed, then in Unicode's NFKC
  // form with case folded (composed and decomposed letters, compatibility letters such as
  // the Kelvin sign or fullwidth ones, and letter case all compare alike). Empty when the
  // text is no address: no single "@" with text on both sides, longer than kMaxLength, or
  // holding a blank, a control or format character, or a character that shows nothing
  // (zero-width spaces and joiners, direction marks, soft hyphen, variation selectors...).
  static std::optional<std::string> Normalize(std::string_view typed);
};

}  // namespace server

#include "server/accounts/EmailAddress.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace server {
namespace {

struct Range {
  std::uint32_t first;
  std::uint32_t last;
};

// Code points that are blank or show nothing, so that an address holding one looks the same
// as one without it. Letters, digits and visible marks of every script stay allowed.
constexpr std::array<Range, 26> kUnseen = {{
    {0x0000, 0x0020},     // C0 controls and the space
    {0x007F, 0x00A0},     // DEL, C1 controls, no-break space
    {0x00AD, 0x00AD},     // soft hyphen
    {0x034F, 0x034F},     // combining grapheme joiner
    {0x061C, 0x061C},     // Arabic letter mark
    {0x115F, 0x1160},     // Hangul fillers
    {0x1680, 0x1680},     // Ogham space mark
    {0x17B4, 0x17B5},     // Khmer inherent vowels
    {0x180B, 0x180F},     // Mongolian variation selectors and vowel separator
    {0x2000, 0x200F},     // spaces, zero-width space, non-joiner, joiner, direction marks
    {0x2028, 0x202F},     // line and paragraph separators, embeddings, narrow no-break space
    {0x205F, 0x206F},     // math space, word joiner, invisible operators, direction isolates
    {0x2800, 0x2800},     // Braille blank
    {0x3000, 0x3000},     // ideographic space
    {0x3164, 0x3164},     // Hangul filler
    {0xD800, 0xDFFF},     // surrogates (never valid UTF-8)
    {0xE000, 0xF8FF},     // private use
    {0xFE00, 0xFE0F},     // variation selectors
    {0xFEFF, 0xFEFF},     // zero-width no-break space (byte order mark)
    {0xFFA0, 0xFFA0},     // half-width Hangul filler
    {0xFFF0, 0xFFFF},     // specials and non-characters
    {0x1BCA0, 0x1BCA3},   // shorthand format controls
    {0x1D173, 0x1D17A},   // musical format controls
    {0xE0000, 0xE0FFF},   // tags and variation selectors supplement
    {0xF0000, 0x10FFFF},  // private use planes
    {0x110000, 0xFFFFFFFF},
}};

bool Unseen(std::uint32_t code) {
  return std::any_of(kUnseen.begin(), kUnseen.end(),
                     [code](const Range& r) { return code >= r.first && code <= r.last; });
}

// The code point at `at`, moving `at` past it; nullopt for bytes that are no UTF-8.
std::optional<std::uint32_t> NextCodePoint(std::string_view text, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 1;
  std::uint32_t code = lead;
  if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07u;
  } else if (lead >= 0xE0) {
    length = 3;
    code = lead & 0x0Fu;
  } else if (lead >= 0xC2) {
    length = 2;
    code = lead & 0x1Fu;
  } else if (lead >= 0x80) {
    return std::nullopt;
  }
  if (lead >= 0xF5 || at + length > text.size()) return std::nullopt;
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[at + k]);
    if ((next & 0xC0u) != 0x80u) return std::nullopt;
    code = (code << 6) | (next & 0x3Fu);
  }
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  if (overlong) return std::nullopt;
  at += length;
  return code;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

namespace {

// `typed` with its ASCII letters in lower case; nullopt when it holds something unseen or a
// format character, or (with `asAddress`) when it is no address: one "@" with text on both sides.
std::optional<std::string> Checked(std::string_view typed, bool asAddress) {
  if (typed.empty() || typed.size() > EmailAddress::kMaxLength) return std::nullopt;
  const std::size_t at = typed.find('@');
  if (asAddress && (at == std::string_view::npos || at == 0 || at + 1 >= typed.size() ||
                    typed.find('@', at + 1) != std::string_view::npos)) {
    return std::nullopt;
  }
  std::string normal;
  normal.reserve(typed.size());
  for (std::size_t i = 0; i < typed.size();) {
    const std::size_t start = i;
    const std::optional<std::uint32_t> code = NextCodePoint(typed, i);
    if (!code || Unseen(*code) || u_charType(static_cast<UChar32>(*code)) == U_FORMAT_CHAR) return std::nullopt;
    if (*code >= 'A' && *code <= 'Z') {
      normal += static_cast<char>(*code - 'A' + 'a');
    } else {
      normal.append(typed.substr(start, i - start));
    }
  }
  return normal;
}

}  // namespace

std::optional<std::string> EmailAddress::Normalize(std::string_view typed) {
  while (!typed.empty() && IsBlank(typed.front())) typed.remove_prefix(1);
  while (!typed.empty() && IsBlank(typed.back())) typed.remove_suffix(1);
  const std::optional<std::string> checked = Checked(typed, false);
  if (!checked) return std::nullopt;
  // NFKC with case folding: a decomposed "josé" is the composed one, the Kelvin sign a "k",
  // fullwidth and mathematical letters the plain ones, "JÖRG" is "jörg". Folding may make
  // what was no address into one or the other way round ("＠" becomes "@"), so its result is
  // checked again.
  //
  // ICU makes the instance on first use behind its own once-flag, which the thread sanitizer
  // cannot see into; fetching it inside a function-local static puts that first use behind
  // the compiler's guard, which it can, and costs nothing after.
  static const icu::Normalizer2* const fold = [] {
    UErrorCode made = U_ZERO_ERROR;
    const icu::Normalizer2* instance = icu::Normalizer2::getNFKCCasefoldInstance(made);
    return U_FAILURE(made) ? nullptr : instance;
  }();
  if (fold == nullptr) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString folded = fold->normalize(
      icu::UnicodeString::fromUTF8(icu::StringPiece(checked->data(), static_cast<int32_t>(checked->size()))), status);
  if (U_FAILURE(status)) return std::nullopt;
  std::string out;
  folded.toUTF8String(out);
  return Checked(out, true);
}

}  // namespace server

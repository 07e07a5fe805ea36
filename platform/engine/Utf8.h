#pragma once
// UTF-8 read strictly (RFC 3629): the shortest form only, no surrogate halves, nothing above
// U+10FFFF. Everything that draws, folds or counts the letters of a text reads it through here,
// so a byte sequence means the same character everywhere or is broken everywhere.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// One character read from a text.
struct Utf8Char {
  char32_t code = 0;       // U+FFFD where the bytes are no valid sequence
  std::size_t length = 1;  // the bytes it takes; a broken sequence takes its first byte only
  bool valid = false;
};

// The character whose bytes start at `at` (which must be inside `text`).
Utf8Char NextUtf8(std::string_view text, std::size_t at);

// Whether every byte of `text` belongs to a valid sequence.
bool IsValidUtf8(std::string_view text);

// Appends the bytes of `code` (a scalar value; anything else is written as U+FFFD).
void AppendUtf8(std::string& out, char32_t code);

}  // namespace platform

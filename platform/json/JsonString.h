#pragma once
// A string as JSON text, appended to `out`: what nlohmann's dump writes for it (UTF-8 kept as it
// is; the quote, the backslash and control characters escaped; broken UTF-8 replaced by
// U+FFFD), written straight into the text, so that a whole answer is built with no tree.
#include <string>
#include <string_view>

namespace platform::json {

void AppendString(std::string& out, std::string_view text);

}  // namespace platform::json

#pragma once
// Numbers as text with "." as decimal point whatever the process locale says: texts sent to
// a server must read the same on every device; and the reading of texts the backend sends.
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Result.h"

namespace platform {

std::string FixedText(double value, int decimals);  // FixedText(22.3, 5) == "22.30000"
std::string IntText(long long value);

// A whole number in 32 bits, read as a backend's text usually means one: blanks around it and
// a leading "+" or "-" allowed, nothing else. " 12 " and "+3" read; "1.5", "12a", "" do not.
Result<int> ParseWholeNumber(std::string_view text);

// The parts of `text` between separators, empty ones kept: "2030-06-15" by '-' gives three,
// "" gives one empty part.
std::vector<std::string> SplitText(std::string_view text, char separator);

}  // namespace platform

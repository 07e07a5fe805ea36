#pragma once
// Numbers as text with "." as decimal point whatever the process locale says: texts sent to
// a server must read the same on every device.
#include <string>

namespace platform {

std::string FixedText(double value, int decimals);  // FixedText(22.3, 5) == "22.30000"
std::string IntText(long long value);

}  // namespace platform

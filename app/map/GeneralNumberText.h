#pragma once
// A number in the general format the status labels use: the shortest text that reads back as
// the same double, positional for decimal exponents -4..14 and "1.5E+15" / "1E-05" style
// outside, "." as decimal point whatever the locale.
#include <string>

namespace app {

std::string GeneralNumberText(double value);

}  // namespace app

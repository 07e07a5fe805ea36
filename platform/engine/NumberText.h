#pragma once
// The one way numbers become text for the wire, files, keys and labels, and the reading of
// texts the backend sends: "." as decimal point and no grouping, whatever the process locale.
// A NaN or an infinity has no number text: the writers of fractional numbers refuse it, so
// that neither "nan" nor a stand-in 0 reaches a server, a file or a key.
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Result.h"

namespace platform {

// Exactly `decimals` digits after the point (0..17), rounded to nearest: FixedText(22.3, 5) is
// "22.30000". A text whose digits are all zero has no minus ("-0.00000" would read as another
// place to a person), whatever the sign of the value that rounded to it.
Result<std::string> FixedText(double value, int decimals);
// The same, without the trailing zeros and a point left bare: DecimalText(31.13420, 7) is
// "31.1342", DecimalText(70, 7) is "70".
Result<std::string> DecimalText(double value, int maxDecimals);
// The shortest text that reads back as the same number: "0.1", "1e+20", "-0".
Result<std::string> ShortestText(double value);
Result<std::string> ShortestText(float value);
// printf's "%.NG" without its locale: positional where the decimal exponent is from -4 to
// `digits` - 1, else "1.5E+15" / "1E-05"; rounded to `digits` significant digits (1..17),
// trailing zeros dropped. With digits 0, the shortest round-trip digits, positional from -4
// to 14. A negative zero keeps its sign, as printf writes it.
Result<std::string> GeneralText(double value, int digits = 0);
// Decimal digits, zero-padded after any minus to at least `width` characters in all, as
// printf's "%0Nd" writes them: IntText(7, 2) is "07", IntText(-5, 4) is "-005".
std::string IntText(long long value, int width = 0);
// Lower-case hexadecimal digits, zero-padded to at least `width`, as printf's "%0Nllx".
std::string HexText(unsigned long long value, int width = 0);

// A whole number in 32 bits, read as a backend's text usually means one: blanks around it and
// a leading "+" or "-" allowed, nothing else. " 12 " and "+3" read; "1.5", "12a", "" do not.
Result<int> ParseWholeNumber(std::string_view text);

// The parts of `text` between separators, empty ones kept: "2030-06-15" by '-' gives three,
// "" gives one empty part.
std::vector<std::string> SplitText(std::string_view text, char separator);

}  // namespace platform

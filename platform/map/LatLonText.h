#pragma once
// "latitude,longitude" text to a position and back, independent of the process locale:
// "." is the only decimal point, no grouping, and bad text is reported, never thrown.
#include <string>
#include <string_view>

#include "platform/engine/Result.h"
#include "platform/map/LatLon.h"

namespace platform::map {

// Blanks (spaces, tabs, CR, LF) around either number are ignored; a leading "+" is accepted.
// Nothing but blanks, anything but exactly one comma between the numbers, a number that is
// not a finite decimal ("nan", "inf", hexadecimal, a decimal comma) and a latitude outside
// [-90, 90] or a longitude outside [-180, 180] are failures that say which.
Result<LatLon> ParseLatLon(std::string_view text);

// "22.30000,70.78000": both numbers fixed with `decimals` digits (0..15), no space. A
// non-finite number is written "NaN" so the text never looks like a real position.
std::string FormatLatLon(LatLon position, int decimals = 5);

}  // namespace platform::map

#pragma once
// "latitude,longitude" text to a position and back, independent of the process locale:
// "." is the only decimal point, no grouping, and bad text is reported, never thrown.
#include <string>
#include <string_view>

#include "platform/map/LatLon.h"

namespace platform::map {

enum class LatLonTextError {
  None,
  Empty,                // nothing but blanks
  MissingComma,         // one number, or numbers not separated by exactly one comma
  BadLatitude,          // not a finite decimal number
  BadLongitude,
  LatitudeOutOfRange,   // outside [-90, 90]
  LongitudeOutOfRange,  // outside [-180, 180]
};

struct LatLonParse {
  LatLon value;  // {0, 0} unless error is None
  LatLonTextError error = LatLonTextError::None;
  bool ok() const { return error == LatLonTextError::None; }
};

// Blanks (spaces, tabs, CR, LF) around either number are ignored; a leading "+" is accepted.
// "nan", "inf", hexadecimal and a decimal comma are errors.
LatLonParse ParseLatLon(std::string_view text);

// "22.30000,70.78000": both numbers fixed with `decimals` digits (0..15), no space. A
// non-finite number is written "NaN" so the text never looks like a real position.
std::string FormatLatLon(LatLon position, int decimals = 5);

}  // namespace platform::map

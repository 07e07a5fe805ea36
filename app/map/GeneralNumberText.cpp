/*
 * Formats a double as text, spelling out the non-finite values itself.
 */
#include "app/map/GeneralNumberText.h"

#include <cmath>

#include "platform/engine/NumberText.h"

namespace app {

std::string GeneralNumberText(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  // Only finite values get this far.
  return platform::GeneralText(value).value();
}

}  // namespace app

#pragma once
// What the two progress screens share: the bar's fill from the used and total figures, the
// figures as label text, the card count read as a whole number, and clearing the card list.
#include <string>
#include <string_view>

#include "platform/engine/GameObject.h"
#include "platform/engine/Result.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace app {

// `value` as the labels show it: whole numbers without decimals ("3"), others with the
// shortest digits that read back as the same float, "." as decimal point whatever the locale.
std::string FigureText(float value);

// Used over total in single precision; 0 when nothing is used. Writes the fill to the debug
// log. Unclamped: a total of 0 with something used gives infinity, which the bar shows full.
float ProgressFill(float used, float total);

// Shows both figures in their labels and the fill on the bar (limited to 0..1).
void ShowProgress(const platform::Weak<platform::ui::Text>& usedLabel,
                  const platform::Weak<platform::ui::Text>& totalLabel, const platform::Weak<platform::ui::Image>& bar,
                  float used, float total);

// Destroys every object under `parent`.
void DestroyChildren(platform::GameObject* parent);

}  // namespace app

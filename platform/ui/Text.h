/*
 * Holds plain public fields: Dropdown writes its caption text here directly, raising no event.
 */
#pragma once
// A text label.
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Vector.h"

namespace platform::ui {

class Text : public Component {
 public:
  std::string text;
  Color color = Color::White();
  int fontSize = 14;
};

}  // namespace platform::ui

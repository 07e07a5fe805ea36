#pragma once
// What a control held through a weak handle shows, or empty text when it is gone: the values
// controllers read from their forms.
#include <string>

#include "platform/engine/Weak.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/InputField.h"

namespace platform::ui {

inline std::string TextOf(const Weak<InputField>& field) { return field ? field->text() : std::string(); }
inline std::string SelectedTextOf(const Weak<Dropdown>& dropdown) {
  return dropdown ? dropdown->SelectedText() : std::string();
}

}  // namespace platform::ui

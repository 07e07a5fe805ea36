#pragma once
// The checks the forms before the map share: a required field, and the device location the
// app cannot run without.
#include "platform/device/Device.h"
#include "platform/engine/Weak.h"
#include "platform/ui/InputField.h"

namespace app {

// The red of refused input: the theme's error text colour (#FF7B72), light enough to read on
// the dark fields where pure red is not.
inline constexpr platform::Color kRefusedInput{1.0f, 0x7B / 255.0f, 0x72 / 255.0f, 1.0f};

// Colours the placeholder red when the field is empty; answers whether it holds text.
inline bool RequireText(const platform::Weak<platform::ui::InputField>& field) {
  platform::ui::InputField* f = field.Get();
  if (f && !f->text().empty()) return true;
  if (f && f->placeholder) f->placeholder->color = kRefusedInput;
  return false;
}

inline bool LocationSwitchedOn() { return platform::device::Device::Current().location.IsEnabledByUser(); }

}  // namespace app

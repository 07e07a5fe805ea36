#pragma once
// The checks the forms before the map share: a required field, and the device location the
// app cannot run without.
#include "platform/device/Device.h"
#include "platform/engine/Weak.h"
#include "platform/ui/InputField.h"

namespace app {

// Colours the placeholder red when the field is empty; answers whether it holds text.
inline bool RequireText(const platform::Weak<platform::ui::InputField>& field) {
  platform::ui::InputField* f = field.Get();
  if (f && !f->text().empty()) return true;
  if (f && f->placeholder) f->placeholder->color = platform::Color::Red();
  return false;
}

inline bool LocationSwitchedOn() { return platform::device::Device::Current().location.IsEnabledByUser(); }

}  // namespace app

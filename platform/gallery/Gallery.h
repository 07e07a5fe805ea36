#pragma once
// The device's gallery as the app reaches it: one picker, answered by the desktop or a scenario.
#include "platform/gallery/ImagePicker.h"

namespace platform::gallery {

class Gallery {
 public:
  static ImagePicker& Picker();
};

}  // namespace platform::gallery

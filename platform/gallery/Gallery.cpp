/*
 * Hands out one shared ImagePicker, built on the first call.
 */
#include "platform/gallery/Gallery.h"

namespace platform::gallery {

ImagePicker& Gallery::Picker() {
  static ImagePicker picker;
  return picker;
}

}  // namespace platform::gallery

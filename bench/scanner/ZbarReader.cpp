/*
 * Reads QR codes with zbar. One scanner is set up at construction, reused by each Read and
 * destroyed with the object, while every Read wraps the caller's pixels in a short-lived zbar
 * image.
 */
#include "bench/scanner/ZbarReader.h"

#include <zbar.h>

#include <cstddef>

namespace scannerbench {
namespace {

zbar::zbar_image_scanner_t* Scanner(void* p) { return static_cast<zbar::zbar_image_scanner_t*>(p); }

}  // namespace

ZbarReader::ZbarReader() : scanner_(zbar::zbar_image_scanner_create()) {
  // ZBAR_NONE addresses all symbologies at once, so this must come first: after the next line it
  // would switch QR off again.
  zbar::zbar_image_scanner_set_config(Scanner(scanner_), zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
  zbar::zbar_image_scanner_set_config(Scanner(scanner_), zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
}

ZbarReader::~ZbarReader() { zbar::zbar_image_scanner_destroy(Scanner(scanner_)); }

std::optional<std::string> ZbarReader::Read(const std::uint8_t* grey, int width, int height) {
  zbar::zbar_image_t* image = zbar::zbar_image_create();
  zbar::zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
  zbar::zbar_image_set_size(image, static_cast<unsigned>(width), static_cast<unsigned>(height));
  // The null cleanup handler leaves the pixels with the caller; zbar keeps only the pointer until
  // the image is destroyed below.
  zbar::zbar_image_set_data(image, grey, static_cast<unsigned long>(width) * static_cast<unsigned long>(height),
                            nullptr);
  std::optional<std::string> text;
  if (zbar::zbar_scan_image(Scanner(scanner_), image) > 0) {
    for (const zbar::zbar_symbol_t* s = zbar::zbar_image_first_symbol(image); s; s = zbar::zbar_symbol_next(s)) {
      if (zbar::zbar_symbol_get_type(s) != zbar::ZBAR_QRCODE) continue;
      // The symbol's text belongs to the image, so it is copied out before the destroy.
      text = std::string(zbar::zbar_symbol_get_data(s), zbar::zbar_symbol_get_data_length(s));
      break;
    }
  }
  zbar::zbar_image_destroy(image);
  return text;
}

}  // namespace scannerbench

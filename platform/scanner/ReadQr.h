#pragma once
// Reading a QR code from one grey picture. The first pass is ZXing-cpp's own read, restricted
// to QR codes; when it finds nothing, further passes try what a phone camera gets wrong (a
// binarizer for uneven light, a halved copy against noise, stretched contrast for dark
// pictures, light modules on dark, a mirrored picture, a doubled copy for a tiny code), within a budget of
// pixels. Only texts that pass ZXing's error correction are returned: a missed code is read
// on the next frame, a wrong text would check the user in at the wrong place.
#include <optional>
#include <stop_token>
#include <string>

#include "platform/scanner/GreyView.h"

namespace platform::scanner {

struct Barcode {
  std::string type;  // ZXing's name for the format: "QRCode"
  std::string text;  // the content, UTF-8
  std::string pass;  // which pass read it ("plain", "histogram", "half", ...)
};

struct ReadOptions {
  // The further passes may together look at this many times the picture's pixels (the
  // doubled copy counts 4, a halved one 1/4); 0 keeps to the first pass. The default
  // reaches every pass.
  double passBudget = 9;
  // Which further pass comes first, counted round their list (0 to FurtherPassCount() - 1,
  // then again from 0). The first one runs whatever its cost; the ones after it while the
  // budget lasts. A scanner with a new frame every few milliseconds spends a small budget
  // on each and starts each one pass further on: every pass gets its turn within a few
  // frames, and no frame pays for all of them.
  int firstFurtherPass = 0;
  // Off when this picture has had its plain read already.
  bool plainPass = true;
};

// Nothing read (or a stop requested between passes) is nullopt.
std::optional<Barcode> ReadQr(const GreyView& view, const ReadOptions& options = {}, std::stop_token stop = {});

// How many further passes there are.
int FurtherPassCount();

}  // namespace platform::scanner

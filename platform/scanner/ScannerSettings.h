#pragma once
// How a BarcodeScanner reads: QR codes only, over every new frame while a scan runs, with the
// further passes of ReadQr.
#include "platform/scanner/ReadQr.h"

namespace platform::scanner {

struct ScannerSettings {
  ReadOptions read;
  // The least engine real time between the starts of two decodes; 0 decodes each new frame
  // as soon as the one before is done.
  double minSecondsBetweenDecodes = 0;
};

}  // namespace platform::scanner

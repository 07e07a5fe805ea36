#pragma once
// How a BarcodeScanner reads: QR codes only, over every new frame while a scan runs, with the
// further passes of ReadQr spread over frames: each decode spends a budget of two pictures'
// worth, starting one pass further on than the decode before. A frame that stays (a still
// camera, a slow one) is decoded again until every pass has had its turn on it.
#include "platform/scanner/ReadQr.h"

namespace platform::scanner {

struct ScannerSettings {
  ReadOptions read = {.passBudget = 2};
  // The least engine real time between the starts of two decodes; 0 decodes each new frame
  // as soon as the one before is done.
  double minSecondsBetweenDecodes = 0;
};

}  // namespace platform::scanner

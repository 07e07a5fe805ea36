#pragma once
// The `qr` subcommand: one PNG of each place's QR code, and a line per place to print them by.
#include <ostream>
#include <string>

#include "platform/engine/Result.h"

namespace server {

class QrExporter {
 public:
  // Writes `<outDir>/place_<id>.png` for every place with a QR code and one line
  // "<id>\t<name>\t<QR text>" per place to `out`.
  static platform::Result<void> Export(const std::string& dbPath, const std::string& outDir, std::ostream& out);
};

}  // namespace server

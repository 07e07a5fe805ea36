/*
 * Loads the pictures one by one and looks for a QR code in each; a file that cannot be loaded
 * makes the final status 1 without ending the loop.
 */
#include "ScanCommand.h"

#include <iostream>

#include "platform/device/CameraFrame.h"
#include "platform/scanner/ReadQr.h"

namespace waymark {

int RunScan(const std::vector<std::string>& files) {
  if (files.empty()) {
    std::cerr << "waymark scan: no files\nusage: waymark scan FILE...\n";
    return 2;
  }
  int status = 0;
  for (const auto& file : files) {
    auto frame = platform::device::LoadCameraFrame(file);
    if (!frame) {
      // Puts the lines printed so far ahead of the error when both streams go to one place.
      std::cout.flush();
      std::cerr << "waymark scan: " << frame.error() << "\n";
      status = 1;
      continue;
    }
    const platform::scanner::GreyView view{frame->grey->data(), frame->width, frame->height, frame->width};
    const auto read = platform::scanner::ReadQr(view);
    std::cout << file << '\t' << (read ? read->text : std::string()) << '\n';
  }
  return status;
}

}  // namespace waymark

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
      // The loader words its failure for the photo picker ("Couldn't load texture from FILE:
      // why"); here the file and why it is not read say it all.
      std::string why = frame.error();
      if (const std::string loader = "Couldn't load texture from " + file + ": "; why.rfind(loader, 0) == 0)
        why.erase(0, loader.size());
      std::cout.flush();
      std::cerr << "waymark scan: " << file << ": " << why << "\n";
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

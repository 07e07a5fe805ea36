#pragma once
// `waymark scan FILE...`: reads the QR code of each PNG or JPEG file the way the app's scanner
// reads a camera frame, and prints one line a file: the name as given, a tab, the text read
// (empty when there is none). 0 when every file could be read as a picture; 1 when one could
// not (the reason on stderr; the other files' lines are still printed); 2 without files.
#include <string>
#include <vector>

namespace waymark {

int RunScan(const std::vector<std::string>& files);

}  // namespace waymark

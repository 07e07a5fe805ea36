// `waymark scan` run as a person types it, over the scanner's sample pictures: one line a
// file with the text read, and a clear word for a file that is no picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/CommandRun.h"

namespace {

namespace fs = std::filesystem;

const std::string kSamples = std::string(WAYMARK_SOURCE_DIR) + "/tests/platform/scanner/samples";

std::string Binary() { return std::string(WAYMARK_BIN_DIR) + "/waymark"; }

// The file name as given, mapped to the text after its tab.
std::map<std::string, std::string> Lines(const std::string& out) {
  std::map<std::string, std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    const auto tab = line.find('\t');
    EXPECT_NE(tab, std::string::npos) << line;
    if (tab != std::string::npos) lines[line.substr(0, tab)] = line.substr(tab + 1);
  }
  return lines;
}

class WaymarkScan : public testsupport::CommandHome {
 protected:
  void SetUp() override {
    CommandHome::SetUp();
    ASSERT_TRUE(fs::exists(Binary())) << Binary() << " is missing: build the waymark target";
  }
};

TEST_F(WaymarkScan, PrintsTheTextOfEveryPictureAsTheScannerReadsIt) {
  std::vector<std::string> args = {"scan"};
  std::map<std::string, std::string> expected;
  for (const auto& entry : fs::directory_iterator(kSamples)) {
    const fs::path& path = entry.path();
    if (path.extension() != ".png" && path.extension() != ".jpg") continue;
    std::ifstream text(fs::path(path).replace_extension(".txt"));
    std::ostringstream want;
    want << text.rdbuf();
    args.push_back(path.string());
    expected[path.string()] = want.str();
  }
  ASSERT_GT(expected.size(), 20U);
  const testsupport::CommandRun run = Run(Binary(), args);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(Lines(run.out), expected);
}

TEST_F(WaymarkScan, AFileThatIsNoPictureFailsAndTheOthersStillPrint) {
  std::ofstream(home_ + "/notes.png") << "not a picture";
  const std::string clean = kSamples + "/clean.png";
  const std::string empty = kSamples + "/empty-grey.png";
  const testsupport::CommandRun run =
      Run(Binary(), {"scan", clean, home_ + "/notes.png", home_ + "/missing.jpg", empty});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, clean + "\tWAYMARK-cairo-tower-3f9a1c\n" + empty + "\t\n");
  // Each failing file with what it is, in the words of a file, not of a texture.
  EXPECT_NE(run.err.find("waymark scan: " + home_ + "/notes.png: not a PNG or JPEG picture\n"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("waymark scan: " + home_ + "/missing.jpg: no such file\n"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("texture"), std::string::npos) << run.err;

  const testsupport::CommandRun none = Run(Binary(), {"scan"});
  EXPECT_EQ(none.exitCode, 2);
  EXPECT_NE(none.err.find("usage: waymark scan FILE..."), std::string::npos) << none.err;
}

// A relative name is printed as it was typed, and the camera setting is refused in its
// wrong forms at start, as the other device settings are.
TEST_F(WaymarkScan, KeepsTheNameAsGivenAndChecksTheCameraSetting) {
  fs::copy_file(kSamples + "/rotated-15.png", home_ + "/code.png");
  const std::string command = "cd " + Quote(home_) + " && " + Quote(Binary()) + " scan code.png > out.txt 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(Read(home_ + "/out.txt"), "code.png\tWAYMARK-cairo-tower-3f9a1c\n");

  const testsupport::CommandRun bad = Run(Binary(), {"--camera", "webcam:0", "call", "whatever"});
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_NE(bad.err.find("webcam:0"), std::string::npos) << bad.err;
  const testsupport::CommandRun badEnv = Run(Binary(), {"call", "whatever"}, "WAYMARK_CAMERA=folder:/tmp@0");
  EXPECT_EQ(badEnv.exitCode, 2);
  EXPECT_NE(badEnv.err.find("frame rate"), std::string::npos) << badEnv.err;
}

}  // namespace

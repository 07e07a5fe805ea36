// Picking the profile photo: the bytes of the last good pick are what is sent.
#include <fstream>

#include "AccountFixture.h"
#include "app/account/GalaryManager.h"
#include "platform/engine/ImageCodec.h"
#include "platform/gallery/Gallery.h"
#include "tests/support/TestImages.h"

namespace accounttest {

// Each case writes picture files into the fixture's folder, hands their paths to the picker and
// then compares GalaryManager's _bytes, decoded where the size matters.
class PhotoPick : public AppAgainstServer {
 protected:
  // Returns the full path for Pick(). The temporary stream is closed by then, so the file is
  // complete.
  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const auto path = folder.path() / name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }
  // Picks `path` (or cancels, when empty) and lets the load finish.
  void Pick(const std::string& path) {
    auto& picker = platform::gallery::Gallery::Picker();
    if (path.empty()) {
      picker.Cancel();
    } else {
      picker.SetNextPick(path);
    }
    // Cleared before the pick, so the "Image path: " line awaited below belongs to this one. A
    // cancelled pick logs that line too, with nothing after it, so the wait ends in both cases.
    log.Clear();
    app::GalaryManager::Instance().PickImage(64);
    RunUntil([&] { return log.Contains("Image path: ") && app::GalaryManager::Instance().RunningLoads() == 0; });
    Frame();
  }
  // Bytes that cannot be decoded give an empty texture, so the size checks fail instead of reading
  // a missing value.
  static platform::Texture Decoded(const std::vector<std::uint8_t>& png) {
    return platform::DecodeImage(png).value_or(platform::Texture{});
  }
};

TEST_F(PhotoPick, SecondPickWinsCancelAndBrokenFilesKeepIt) {
  StartApp();
  Frame();
  auto& gallery = app::GalaryManager::Instance();
  const std::string first = Write("first.png", testsupport::MakePng(testsupport::PngKind::Rgb8, 20, 10).bytes);
  const std::string second = Write("second.jpg", testsupport::MakeJpeg(300, 150, 10, 200, 30));
  // The file exists but ends after seven bytes, so the pick succeeds and the loading fails.
  const std::string broken = Write("broken.png", {0x89, 'P', 'N', 'G', 1, 2, 3});

  Pick(first);
  ASSERT_FALSE(gallery._bytes.empty());
  EXPECT_TRUE(log.Contains("Permission result: Granted"));
  EXPECT_EQ(Decoded(gallery._bytes).width, 20);

  Pick(second);
  const platform::Texture secondPicture = Decoded(gallery._bytes);
  // 300 x 150 is scaled by 64/300, giving 64 x 32. The first picture, 20 wide, was within the
  // limit and kept its width.
  EXPECT_EQ(secondPicture.width, 64) << "bounded to maxSize on the larger side";
  EXPECT_EQ(secondPicture.height, 32) << "aspect kept";
  // A copy, so that later picks are compared with the bytes as they were now.
  const auto kept = gallery._bytes;

  Pick("");
  EXPECT_TRUE(log.HasLine("Image path: "));
  EXPECT_EQ(gallery._bytes, kept);

  Pick(broken);
  EXPECT_TRUE(log.HasLine("Couldn't load texture from " + broken));
  EXPECT_EQ(gallery._bytes, kept);
  EXPECT_FALSE(gallery.base64String.empty());
}

TEST_F(PhotoPick, RefusedPermissionPicksNothing) {
  StartApp();
  Frame();
  platform::gallery::Gallery::Picker().SetPermission(platform::gallery::Permission::Denied);
  log.Clear();
  app::GalaryManager::Instance().PickImage(64);
  Advance(0.5);
  EXPECT_TRUE(log.HasLine("Permission result: Denied"));
  EXPECT_FALSE(log.Contains("Image path: "));
  EXPECT_TRUE(app::GalaryManager::Instance()._bytes.empty());
  // The picker is reached through a static call and not through the engine, so the permission is
  // put back for later cases.
  platform::gallery::Gallery::Picker().SetPermission(platform::gallery::Permission::Granted);
}

}  // namespace accounttest

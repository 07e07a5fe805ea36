// The camera setting's forms, and the frame that a picture makes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/device/CameraFrame.h"
#include "platform/device/CameraService.h"
#include "platform/device/Device.h"

namespace platform::device {
namespace {

// Each rejected entry breaks one rule: a size needs both parts and neither may be zero, a rate
// must be a number above zero, the part after the prefix may not be empty, and the prefix must be
// known.
TEST(CameraSetting, AcceptsTheThreeFormsOnly) {
  struct Case {
    const char* setting;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"v4l2:/dev/video0", true},
      {"v4l2:/dev/video2@1280x720", true},
      {"v4l2:/dev/video0@1280", false},
      {"v4l2:/dev/video0@0x720", false},
      {"v4l2:", false},
      {"folder:/srv/frames", true},
      {"folder:/srv/frames@2.5", true},
      {"folder:/srv/frames@0", false},
      {"folder:/srv/frames@fast", false},
      {"image:/srv/a@b.png", true},  // only a folder's and a device's '@' mean something
      {"image:", false},
      {"/dev/video0", false},
      {"usb:/dev/video0", false},
  };
  for (const Case& c : cases) {
    const auto checked = CameraService::CheckSetting(c.setting);
    EXPECT_EQ(static_cast<bool>(checked), c.valid) << c.setting << ": " << checked.error();
  }
  // A reset brings back the default setting, whatever an earlier test in this process chose.
  Device::Reset();
  EXPECT_EQ(Device::Current().camera.Setting(), "v4l2:/dev/video0");
}

TEST(CameraFrame, GreyPlaneIsTheLumaOfEachPixel) {
  Texture rgba;
  rgba.width = 4;
  rgba.height = 1;
  rgba.rgba = {255, 255, 255, 255, 0, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 0};
  const CameraFrame frame = MakeCameraFrame(rgba);
  ASSERT_FALSE(frame.empty());
  // The pixels are white, black, red and blue: full red weighs 77 and full blue 29. The blue pixel
  // has alpha 0 and still gives 29, so alpha plays no part.
  EXPECT_EQ(*frame.grey, (std::vector<std::uint8_t>{255, 0, 77, 29}));
  EXPECT_EQ(frame.picture->rgba, rgba.rgba);
  // Eight bytes hold two of the four pixels declared, and such a picture must give an empty frame.
  Texture torn = rgba;
  torn.rgba.resize(8);
  EXPECT_TRUE(MakeCameraFrame(torn).empty());
}

}  // namespace
}  // namespace platform::device

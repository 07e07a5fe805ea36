/*
 * Checks that device calls are recorded whether or not anything carries them out. Feedback calls
 * are counted and passed to hooks if these are set. The screen tests send a sleep timeout along
 * three routes: to a hook, to nothing while SDL video is down, and to SDL's real screen-saver
 * state. The stored value can be read back even when the setter returns false.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/device/DeviceFeedback.h"
#include "platform/device/ScreenSaver.h"
#include "platform/device/ScreenSettings.h"

namespace platform::device {
namespace {

TEST(DeviceFeedbackTest, VibrationAndSoundAreCountedAndHooked) {
  DeviceFeedback feedback;
  int hooked = 0;
  std::vector<std::string> sounds;
  feedback.SetVibrateHook([&] { ++hooked; });
  feedback.SetSoundHook([&](const std::string& s) { sounds.push_back(s); });
  feedback.Vibrate();
  feedback.PlaySound("read");
  feedback.Vibrate();
  EXPECT_EQ(feedback.VibrationCount(), 2u);
  EXPECT_EQ(hooked, 2);
  EXPECT_EQ(feedback.SoundCount(), 1u);
  EXPECT_EQ(feedback.LastSound(), "read");
  EXPECT_EQ(sounds, (std::vector<std::string>{"read"}));

  DeviceFeedback bare;  // without hooks the calls are still safe and counted
  bare.Vibrate();
  bare.PlaySound("read");
  EXPECT_EQ(bare.VibrationCount(), 1u);
}

TEST(ScreenSettingsTest, NeverSleepIsRecordedAndTurnsTheScreenSaverOff) {
  ScreenSettings screen;
  std::vector<bool> calls;
  // The hook receives whether the screen saver is allowed and returns whether the request was
  // carried out.
  screen.SetScreenSaverHook([&](bool allowed) {
    calls.push_back(allowed);
    return true;
  });
  EXPECT_EQ(screen.SleepTimeout(), ScreenSettings::kSystemSetting);
  EXPECT_TRUE(screen.SetSleepTimeout(ScreenSettings::kNeverSleep));
  EXPECT_EQ(screen.SleepTimeout(), ScreenSettings::kNeverSleep);
  EXPECT_TRUE(screen.SetSleepTimeout(ScreenSettings::kSystemSetting));
  // Never sleeping asks for false and going back to the system setting asks for true, in that
  // order.
  EXPECT_EQ(calls, (std::vector<bool>{false, true}));

  screen.SetAutorotateToPortrait(false);
  screen.SetAutorotateToPortraitUpsideDown(false);
  EXPECT_FALSE(screen.AutorotateToPortrait());
  EXPECT_FALSE(screen.AutorotateToPortraitUpsideDown());
}

TEST(ScreenSettingsTest, HeadlessRecordsWithoutADisplay) {
  // No SDL video here: nothing is carried out, nothing crashes, the value is kept for later.
  ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
  ScreenSettings screen;
  EXPECT_FALSE(screen.SetSleepTimeout(ScreenSettings::kNeverSleep));
  EXPECT_EQ(screen.SleepTimeout(), ScreenSettings::kNeverSleep);
}

TEST(ScreenSettingsTest, WithAWindowTheScreenSaverIsReallyOff) {
  // SDL's off-screen video driver needs no display and keeps SDL's own screen-saver state.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  // The driver hint is read while video starts, so it has to be set first. Where SDL cannot start
  // video, the test is skipped and not failed.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << SDL_GetError();
  ScreenSettings screen;
  EXPECT_TRUE(screen.SetSleepTimeout(ScreenSettings::kNeverSleep));
  EXPECT_EQ(SDL_IsScreenSaverEnabled(), SDL_FALSE);
  // A timeout of 30 is not the never-sleep value, so the screen saver must be allowed again.
  EXPECT_TRUE(screen.SetSleepTimeout(30));
  EXPECT_EQ(SDL_IsScreenSaverEnabled(), SDL_TRUE);
  // Leaving video running would break the headless test's precondition if that test ran afterwards
  // in the same process.
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
}  // namespace platform::device

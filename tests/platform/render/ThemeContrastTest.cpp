// Every text colour of the theme against every ground it is drawn on: at least 4.5:1 (WCAG's
// AA level), 3:1 for large text (titles and headings), and the busy signs at 3:1 against the
// card they sit on, as a non-text sign must be.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/account/FormChecks.h"
#include "platform/render/Theme.h"

namespace {

namespace theme = platform::render::theme;
using platform::render::Rgba;

double Channel(std::uint8_t c) {
  const double s = c / 255.0;
  return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}
double Luminance(Rgba c) { return 0.2126 * Channel(c.r) + 0.7152 * Channel(c.g) + 0.0722 * Channel(c.b); }
double Contrast(Rgba a, Rgba b) {
  double la = Luminance(a), lb = Luminance(b);
  if (la < lb) std::swap(la, lb);
  return (la + 0.05) / (lb + 0.05);
}
// `over` laid on `under` with over's alpha, as the wash behind labels lies on a picture.
Rgba Over(Rgba over, Rgba under) {
  const auto mix = [&](std::uint8_t a, std::uint8_t b) {
    return static_cast<std::uint8_t>(std::lround((a * over.a + b * (255 - over.a)) / 255.0));
  };
  return {mix(over.r, under.r), mix(over.g, under.g), mix(over.b, under.b), 255};
}

constexpr double kText = 4.5;
constexpr double kLargeText = 3.0;
constexpr double kSign = 3.0;

TEST(ThemeContrast, TheMeasureMatchesKnownPairs) {
  EXPECT_NEAR(Contrast({255, 255, 255, 255}, {0, 0, 0, 255}), 21.0, 1e-9);
  EXPECT_NEAR(Contrast({0x77, 0x77, 0x77, 255}, {255, 255, 255, 255}), 4.48, 0.01);
  // The muted grey the dark theme had before fell short on cards.
  EXPECT_LT(Contrast({0x6E, 0x77, 0x81, 255}, theme::kSurface), kText);
}

TEST(ThemeContrast, EveryTextIsReadableOnWhatItIsDrawnOn) {
  const Rgba grounds[] = {theme::kBackground, theme::kSurface, theme::kFieldFill, theme::kSurfaceRaised};
  const struct {
    const char* role;
    Rgba colour;
    double least;
  } texts[] = {
      {"body text", theme::kOnSurface, kText},
      {"hints, placeholders, captions", theme::kMuted, kText},
      {"links, text buttons", theme::kPrimaryText, kText},
      {"points and rewards", theme::kReward, kText},
      {"refused input", theme::kErrorText, kText},
  };
  for (const auto& text : texts)
    for (Rgba ground : grounds)
      EXPECT_GE(Contrast(text.colour, ground), text.least)
          << text.role << " on #" << std::hex << int(ground.r) << int(ground.g) << int(ground.b);

  EXPECT_GE(Contrast(theme::kOnPrimary, theme::kPrimary), kText) << "a primary button's label";
  // Labels over the map or a camera picture lie on the wash: readable over a white picture too.
  const Rgba washed = Over(theme::kOverPicture, {255, 255, 255, 255});
  EXPECT_GE(Contrast(theme::kOnSurface, washed), kText) << "labels over a picture";
  // A popup's card on the dimmed screen is the surface; its title is large text.
  EXPECT_GE(Contrast(theme::kOnSurface, theme::kSurface), kLargeText);
}

TEST(ThemeContrast, BusySignsStandOutFromTheirCardAndRedIsNeverPure) {
  for (Rgba sign : {theme::kQuiet, theme::kBusy, theme::kVeryBusy, theme::kReward})
    EXPECT_GE(Contrast(sign, theme::kSurface), kSign);
  for (Rgba red : {theme::kError, theme::kErrorText, theme::kVeryBusy})
    EXPECT_FALSE(red.r == 255 && red.g == 0 && red.b == 0);
  // The forms colour refused placeholders themselves: in the theme's error text colour.
  const Rgba refused = Rgba::From(app::kRefusedInput);
  EXPECT_EQ(refused.r, theme::kErrorText.r);
  EXPECT_EQ(refused.g, theme::kErrorText.g);
  EXPECT_EQ(refused.b, theme::kErrorText.b);
}

}  // namespace

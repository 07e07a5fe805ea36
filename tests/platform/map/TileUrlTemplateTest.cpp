/*
 * Checks that TileUrlTemplate::Parse accepts or refuses a tile address with the right message, and
 * that Expand fills in a tile's numbers or yields nothing for a tile outside the world.
 */
#include <gtest/gtest.h>

#include "platform/map/TileUrlTemplate.h"

namespace platform::map {
namespace {

TEST(TileUrlTemplateTest, ChecksTheTemplate) {
  constexpr const char* kNotHttp = "the tile URL is not an http:// or https:// address";
  constexpr const char* kMissing = "the tile URL lacks one of {z}, {x} and {y}";
  constexpr const char* kUnknown = "the tile URL has a placeholder other than {z}, {x} and {y}, or an unmatched brace";
  struct Case {
    const char* text;
    const char* error;  // empty: accepted
  };
  // Some texts break two rules and so fix which error wins: "nonsense" also lacks the placeholders
  // but reports the scheme, and "{y.png" also lacks {y} but reports the brace.
  constexpr Case kCases[] = {
      {"https://tile.example/{z}/{x}/{y}.png", ""},
      {"http://127.0.0.1:8080/tiles/{z}-{y}-{x}", ""},
      {"ftp://tile.example/{z}/{x}/{y}.png", kNotHttp},
      {"/tiles/{z}/{x}/{y}.png", kNotHttp},
      {"nonsense", kNotHttp},
      {"https://tile.example/{z}/{x}.png", kMissing},
      {"https://tile.example/{s}/{z}/{x}/{y}.png", kUnknown},
      {"https://tile.example/{z}/{x}/{y.png", kUnknown},
      {"https://tile.example/{z}/{x}/y}.png", kUnknown},
  };
  for (const Case& c : kCases) {
    const Result<TileUrlTemplate> parsed = TileUrlTemplate::Parse(c.text);
    EXPECT_EQ(static_cast<bool>(parsed), *c.error == '\0') << c.text;
    // Checked for accepted templates too: their error must read as empty.
    EXPECT_EQ(parsed.error(), c.error) << c.text;
  }
}

TEST(TileUrlTemplateTest, ExpandsTilesAndWrapsX) {
  // {z} appears twice because every occurrence has to be replaced.
  const Result<TileUrlTemplate> parsed = TileUrlTemplate::Parse("https://tile.example/{z}/{x}/{y}.png?k={z}");
  ASSERT_TRUE(parsed) << parsed.error();
  const TileUrlTemplate& t = *parsed;
  EXPECT_EQ(t.Expand({10, 511, 340}), "https://tile.example/10/511/340.png?k=10");
  EXPECT_EQ(t.Expand({0, 0, 0}), "https://tile.example/0/0/0.png?k=0");
  // Zoom 2 has 4 columns, so 5 becomes 1 and -1 becomes 3. A bare % would leave -1 negative in
  // C++.
  EXPECT_EQ(t.Expand({2, 5, 1}), "https://tile.example/2/1/1.png?k=2");   // wrapped east
  EXPECT_EQ(t.Expand({2, -1, 1}), "https://tile.example/2/3/1.png?k=2");  // wrapped west
  EXPECT_EQ(t.Expand({19, 524287, 524287}), "https://tile.example/19/524287/524287.png?k=19");
  // Rows do not wrap as columns do: zoom 2 has rows 0 to 3 only.
  EXPECT_FALSE(t.Expand({2, 0, 4}).has_value());  // below the south edge
  EXPECT_FALSE(t.Expand({2, 0, -1}).has_value());
  EXPECT_FALSE(t.Expand({-1, 0, 0}).has_value());
  EXPECT_FALSE(t.Expand({31, 0, 0}).has_value());
}

}  // namespace
}  // namespace platform::map

#include "platform/map/TileUrlTemplate.h"

#include <gtest/gtest.h>

namespace platform::map {
namespace {

TEST(TileUrlTemplateTest, ChecksTheTemplate) {
  struct Case {
    const char* text;
    TileUrlError error;
  };
  constexpr Case kCases[] = {
      {"https://tile.example/{z}/{x}/{y}.png", TileUrlError::None},
      {"http://127.0.0.1:8080/tiles/{z}-{y}-{x}", TileUrlError::None},
      {"ftp://tile.example/{z}/{x}/{y}.png", TileUrlError::NotHttp},
      {"/tiles/{z}/{x}/{y}.png", TileUrlError::NotHttp},
      {"https://tile.example/{z}/{x}.png", TileUrlError::MissingPlaceholder},
      {"https://tile.example/{s}/{z}/{x}/{y}.png", TileUrlError::UnknownPlaceholder},
      {"https://tile.example/{z}/{x}/{y.png", TileUrlError::UnknownPlaceholder},
      {"https://tile.example/{z}/{x}/y}.png", TileUrlError::UnknownPlaceholder},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(TileUrlTemplate::Parse(c.text).Error(), c.error) << c.text;
  }
}

TEST(TileUrlTemplateTest, ExpandsTilesAndWrapsX) {
  const TileUrlTemplate t = TileUrlTemplate::Parse("https://tile.example/{z}/{x}/{y}.png?k={z}");
  ASSERT_TRUE(t.ok());
  EXPECT_EQ(t.Expand({10, 511, 340}), "https://tile.example/10/511/340.png?k=10");
  EXPECT_EQ(t.Expand({0, 0, 0}), "https://tile.example/0/0/0.png?k=0");
  EXPECT_EQ(t.Expand({2, 5, 1}), "https://tile.example/2/1/1.png?k=2");   // wrapped east
  EXPECT_EQ(t.Expand({2, -1, 1}), "https://tile.example/2/3/1.png?k=2");  // wrapped west
  EXPECT_EQ(t.Expand({19, 524287, 524287}), "https://tile.example/19/524287/524287.png?k=19");
  EXPECT_FALSE(t.Expand({2, 0, 4}).has_value());   // below the south edge
  EXPECT_FALSE(t.Expand({2, 0, -1}).has_value());
  EXPECT_FALSE(t.Expand({-1, 0, 0}).has_value());
  EXPECT_FALSE(t.Expand({31, 0, 0}).has_value());
  EXPECT_FALSE(TileUrlTemplate::Parse("nonsense").Expand({0, 0, 0}).has_value());
}

}  // namespace
}  // namespace platform::map

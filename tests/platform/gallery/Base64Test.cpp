/*
 * Checks Base64Encode against the published RFC 4648 examples, against bytes chosen for the
 * symbols they give, and for length and alphabet over sizes 0 to 63.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gallery/Base64.h"

namespace platform::gallery {
namespace {

std::string Encode(std::string_view text) {
  return Base64Encode({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

struct Vector {
  const char* input;
  const char* encoded;
};

class Base64VectorTest : public ::testing::TestWithParam<Vector> {};

TEST_P(Base64VectorTest, MatchesRfc4648) { EXPECT_EQ(Encode(GetParam().input), GetParam().encoded); }

// The inputs grow one byte at a time, covering each remainder modulo 3: one byte left over gives
// "==", two give "=", none gives no padding.
INSTANTIATE_TEST_SUITE_P(Rfc4648, Base64VectorTest,
                         ::testing::Values(Vector{"", ""}, Vector{"f", "Zg=="}, Vector{"fo", "Zm8="},
                                           Vector{"foo", "Zm9v"}, Vector{"foob", "Zm9vYg=="},
                                           Vector{"fooba", "Zm9vYmE="}, Vector{"foobar", "Zm9vYmFy"}));

TEST(Base64Test, BinaryUsesTheStandardAlphabet) {
  // The first three bytes split into the six-bit values 62, 63, 62, 63, which are + and / in the
  // standard alphabet; the last three give 0, 1, 2, 3, or ABCD.
  const std::vector<std::uint8_t> bytes = {0xfb, 0xff, 0xbf, 0x00, 0x10, 0x83};
  EXPECT_EQ(Base64Encode(bytes), "+/+/ABCD");
  const std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  EXPECT_EQ(Base64Encode(png), "iVBORw0KGgo=");
}

TEST(Base64Test, LengthIsPaddedToFour) {
  for (std::size_t n = 0; n < 64; ++n) {
    const std::vector<std::uint8_t> bytes(n, 0xa5);
    const std::string text = Base64Encode(bytes);
    // Each started group of three bytes takes four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
    EXPECT_EQ(text.size(), (n + 2) / 3 * 4) << n;
    EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);
  }
}

}  // namespace
}  // namespace platform::gallery

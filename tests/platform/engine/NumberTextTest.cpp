/*
 * Runs ParseWholeNumber over a table of texts, where an empty optional stands for a refusal, and
 * checks how SplitText cuts a text at a separator.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/engine/NumberText.h"

namespace platform {
namespace {

TEST(NumberTextTest, WholeNumbersReadAsABackendMeansThem) {
  struct Case {
    std::string text;
    std::optional<int> value;
  };
  // The lowest int is spelled -2147483647 - 1 because the literal 2147483648 does not fit an int
  // before the minus is applied.
  const std::vector<Case> cases = {
      {"12", 12},   {" 12 ", 12},
      {"+3", 3},    {"-7", -7},
      {"0", 0},     {"1.5", {}},
      {"12a", {}},  {"", {}},
      {"  ", {}},   {"+", {}},
      {"+-3", {}},  {"2147483648", {}},
      {"many", {}}, {"-2147483648", -2147483647 - 1},
  };
  for (const Case& c : cases) {
    const auto read = ParseWholeNumber(c.text);
    // ASSERT leaves the test at a wrong verdict, so *read below is reached only when a value is
    // there.
    ASSERT_EQ(static_cast<bool>(read), c.value.has_value()) << "'" << c.text << "'";
    if (c.value) {
      EXPECT_EQ(*read, *c.value) << c.text;
    } else {
      EXPECT_NE(read.error().find("is not a whole number"), std::string::npos) << c.text;
    }
  }
}

TEST(NumberTextTest, SplitKeepsEmptyParts) {
  EXPECT_EQ(SplitText("2030-06-15", '-'), (std::vector<std::string>{"2030", "06", "15"}));
  EXPECT_EQ(SplitText("9:", ':'), (std::vector<std::string>{"9", ""}));
  EXPECT_EQ(SplitText("", '-'), (std::vector<std::string>{""}));
  // Two separators make three parts: n separators give n + 1, even with nothing between them.
  EXPECT_EQ(SplitText("--", '-'), (std::vector<std::string>{"", "", ""}));
}

}  // namespace
}  // namespace platform

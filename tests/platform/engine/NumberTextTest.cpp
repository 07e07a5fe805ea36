/*
 * Checks conversions between numbers and text: whole numbers read from text, doubles and floats
 * written in several layouts, integers padded with zeros, and text split at a separator. Most
 * tests walk a table of inputs and expected texts. The writers that take a value and a digit count
 * share one helper, which receives the writer as a function pointer. Where printf defines the
 * right answer, the expected text is computed with snprintf instead of being typed in. Input that
 * cannot be converted must come back as a failed Result, not as a placeholder text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/NumberText.h"

namespace platform {
namespace {

TEST(NumberTextTest, WholeNumbersReadAsABackendMeansThem) {
  struct Case {
    std::string text;
    // Empty when the text must be refused.
    std::optional<int> value;
  };
  // Spaces around the number are ignored and one sign is allowed. The range is that of int:
  // 2147483648 is one past the largest and is refused, while -2147483648 is the smallest and is
  // read. That one is spelled -2147483647 - 1 because the literal 2147483648 does not fit an int,
  // so negating it would give a wider type.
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
    // The assertion leaves the test on a mismatch, because the lines below read either the value
    // or the error and need the outcome to be the expected one.
    ASSERT_EQ(static_cast<bool>(read), c.value.has_value()) << "'" << c.text << "'";
    if (c.value) {
      EXPECT_EQ(*read, *c.value) << c.text;
    } else {
      EXPECT_NE(read.error().find("is not a whole number"), std::string::npos) << c.text;
    }
  }
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Expected texts, or nothing where the number has no text.
struct TextCase {
  const char* what;
  double value;
  // Decimals after the point for FixedText and DecimalText, significant digits for GeneralText,
  // where 0 asks for the shortest digits that read back as the same value.
  int digits;
  std::optional<std::string> text;
};

// A failed ASSERT returns from this helper only: the rest of that table is skipped, but the
// calling test goes on to its next table.
void ExpectTexts(const std::vector<TextCase>& cases, Result<std::string> (*write)(double, int)) {
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Result<std::string> text = write(c.value, c.digits);
    ASSERT_EQ(static_cast<bool>(text), c.text.has_value()) << (text ? *text : text.error());
    if (c.text) {
      EXPECT_EQ(*text, *c.text);
    } else {
      EXPECT_FALSE(text.error().empty());
    }
  }
}

TEST(NumberTextTest, FixedAndDecimalTexts) {
  // A double this large is a whole number, so its fixed text must show its exact digits to the
  // last one, not some 17 digits followed by zeros.
  const std::string dblMaxDigits =
      "179769313486231570814527423731704356798070567525844996598917476803157260780028538760589"
      "558632766878171540458953514382464234321326889464182768467546703537516986049910576551282"
      "076245490090389328944075868508455133942304583236903222948165808559332123348274797826204"
      "144723168738177180919299881250404026184124858368";
  // Up to 17 decimals are written; 18 and -1 are refused. The sign goes when the rounded result is
  // zero: at 5 decimals -0.000004 is 0.4 of the last step and becomes 0.00000, while -0.000006 is
  // 0.6 of a step and becomes -0.00001.
  ExpectTexts(
      {
          {"position", 22.3, 5, "22.30000"},
          {"negative", -33.8688, 5, "-33.86880"},
          {"negative zero", -0.0, 5, "0.00000"},
          {"a negative that rounds to zero", -0.000004, 5, "0.00000"},
          {"a negative that rounds to the last decimal", -0.000006, 5, "-0.00001"},
          {"half at the last decimal, exact in binary: to even", 0.125, 2, "0.12"},
          {"half at the last decimal, exact in binary: up to even", 0.375, 2, "0.38"},
          {"1.005 is a hair below the half in binary", 1.005, 2, "1.00"},
          {"rounding carries into the whole part", 29.9999996, 6, "30.000000"},
          {"no decimals", 2.5, 0, "2"},
          {"large", 1e21, 2, "1000000000000000000000.00"},
          {"the largest double", std::numeric_limits<double>::max(), 0, dblMaxDigits},
          {"tiny", 1e-7, 7, "0.0000001"},
          {"the smallest double", 5e-324, 17, "0.00000000000000000"},
          {"NaN", kNaN, 5, std::nullopt},
          {"infinity", kInfinity, 5, std::nullopt},
          {"minus infinity", -kInfinity, 5, std::nullopt},
          {"too many decimals", 1.5, 18, std::nullopt},
          {"negative decimals", 1.5, -1, std::nullopt},
      },
      &FixedText);
  // The value is rounded first and its zeros are trimmed afterwards: 12.34567896 at 7 decimals
  // gives 12.3456790, then 12.345679. Only zeros behind the point may go, or 100 would turn into
  // 1.
  ExpectTexts(
      {
          {"coordinate", 29.979235, 7, "29.979235"},
          {"trailing zeros dropped", 31.1342, 7, "31.1342"},
          {"a point left bare is dropped", 70, 7, "70"},
          {"zeros of the whole part stay", 100, 0, "100"},
          {"a negative that rounds to zero", -0.00000001, 7, "0"},
          {"rounded up at the last decimal, its zero dropped", 12.34567896, 7, "12.345679"},
          {"half", -12.5, 7, "-12.5"},
          {"NaN", kNaN, 7, std::nullopt},
      },
      &DecimalText);
}

// The general format is printf's "%.NG" in the C locale; with no digit count, the shortest
// round-trip digits in the same layout.
TEST(NumberTextTest, GeneralTextIsPrintfsGeneralFormatWithoutItsLocale) {
  // At 15 digits, exponents from -4 to 14 are written positionally and the others with E. The
  // shortest form keeps the same switch: 123456789012345 has exponent 14 and stays plain, 1e15
  // becomes 1E+15.
  ExpectTexts(
      {
          {"rounded to 15 digits", 22.29305509999999, 15, "22.2930551"},
          {"whole", 70, 15, "70"},
          {"negative zero keeps its sign", -0.0, 15, "-0"},
          {"last positional exponent", 123456789012345, 15, "123456789012345"},
          {"first exponent written with E", 1234567890123456, 15, "1.23456789012346E+15"},
          {"tiny: two exponent digits at least", 0.00001, 15, "1E-05"},
          {"smallest positional", 0.0001, 15, "0.0001"},
          {"three exponent digits", 1e100, 15, "1E+100"},
          {"0.1 + 0.2 at 15 digits", 0.1 + 0.2, 15, "0.3"},
          {"0.1 + 0.2, shortest", 0.1 + 0.2, 0, "0.30000000000000004"},
          {"shortest, last positional", 123456789012345, 0, "123456789012345"},
          {"shortest, first with E", 1e15, 0, "1E+15"},
          {"shortest, the smallest double", 5e-324, 0, "5E-324"},
          {"NaN", kNaN, 15, std::nullopt},
          {"infinity", kInfinity, 0, std::nullopt},
          {"too many digits", 1.5, 18, std::nullopt},
      },
      &GeneralText);
  // Against printf itself, over values of every magnitude and both signs.
  for (int exponent = -12; exponent <= 20; ++exponent) {
    // The mantissas cover trailing zeros, both signs and more digits than 15 can hold; with the
    // exponents from -12 to 20 they cross both switches to the E form.
    for (const double mantissa : {1.0, -1.0, 1.5, 2.675, -9.87654321098765432, 3.0 / 7}) {
      // pow need not hit the exact power of ten, since both writers are given the same double.
      const double value = mantissa * std::pow(10.0, exponent);
      char expected[64];
      std::snprintf(expected, sizeof expected, "%.15G", value);
      // No number is written as "refused", so a failed conversion shows up as a plain mismatch.
      EXPECT_EQ(GeneralText(value, 15).value_or("refused"), expected) << value;
    }
  }
}

// The argument's type decides the digits: 0.1f widened to a double is about 0.10000000149, so
// "0.1" can only come from treating it as a float. Exponents have a small e here, unlike those of
// GeneralText.
TEST(NumberTextTest, ShortestTextsReadBackExactly) {
  EXPECT_EQ(ShortestText(0.1).value_or(""), "0.1");
  EXPECT_EQ(ShortestText(1e20).value_or(""), "1e+20");
  EXPECT_EQ(ShortestText(-0.0).value_or(""), "-0");
  EXPECT_EQ(ShortestText(5e-324).value_or(""), "5e-324");
  EXPECT_EQ(ShortestText(0.1f).value_or(""), "0.1");  // a float's own digits, not its double's
  EXPECT_EQ(ShortestText(3.0f).value_or(""), "3");
  EXPECT_FALSE(ShortestText(kNaN));
  EXPECT_FALSE(ShortestText(std::numeric_limits<float>::infinity()));
}

// Integers as printf's "%0Nd" and "%0Nllx" write them, for dates, clocks and file names.
TEST(NumberTextTest, IntegerTextsArePrintfsZeroPaddedOnes) {
  struct Case {
    long long value;
    // The least width, minus sign included: -5 in 4 is "-005", while 123 in 2 keeps its three
    // digits.
    int width;
  };
  const Case cases[] = {{0, 0},
                        {7, 2},
                        {12, 2},
                        {123, 2},
                        {-5, 4},
                        {-5, 1},
                        {2026, 4},
                        {9, 4},
                        {-12, 2},
                        {-12, 3},
                        {1, 12},
                        {std::numeric_limits<long long>::min(), 0},
                        {std::numeric_limits<long long>::max(), 24}};
  for (const Case& c : cases) {
    char expected[64];
    std::snprintf(expected, sizeof expected, "%0*lld", c.width, c.value);
    EXPECT_EQ(IntText(c.value, c.width), expected) << c.value << " in " << c.width;
    // Negative values are left out of the hex check, because the cast would wrap them: -5 would
    // become fffffffffffffffb.
    if (c.value >= 0) {
      std::snprintf(expected, sizeof expected, "%0*llx", c.width, static_cast<unsigned long long>(c.value));
      EXPECT_EQ(HexText(static_cast<unsigned long long>(c.value), c.width), expected) << c.value << " in " << c.width;
    }
  }
  // This value is above the largest long long, so it could not stand in the table.
  EXPECT_EQ(HexText(0xCBF29CE484222325ULL, 16), "cbf29ce484222325");
  EXPECT_EQ(HexText(0xABCULL, 12), "000000000abc");
}

// There is one part more than there are separators: "--" gives three empty parts, and an empty
// text gives one. A caller can therefore tell "9:" from "9" by the count.
TEST(NumberTextTest, SplitKeepsEmptyParts) {
  EXPECT_EQ(SplitText("2030-06-15", '-'), (std::vector<std::string>{"2030", "06", "15"}));
  EXPECT_EQ(SplitText("9:", ':'), (std::vector<std::string>{"9", ""}));
  EXPECT_EQ(SplitText("", '-'), (std::vector<std::string>{""}));
  EXPECT_EQ(SplitText("--", '-'), (std::vector<std::string>{"", "", ""}));
}

}  // namespace
}  // namespace platform

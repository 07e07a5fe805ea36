/*
 * Checks Result as a value-or-error return, built from either a plain value or a Failure and
 * tested as a bool before it is read. The cases where the two sides could be confused come first:
 * a text value next to a text error, and values that are themselves false, null or empty. Moving
 * and the void form follow, then what happens when a failure is read as a value.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/Result.h"

using platform::Failure;
using platform::Result;

namespace {

// Both returns convert implicitly, and the type alone picks the side: Failure makes an error, a
// bare string literal a value.
Result<std::string> Text(bool ok) {
  if (!ok) return Failure("no text");
  return "a text";
}

TEST(Result, ATextValueIsNeverTakenForAnError) {
  const Result<std::string> value = Text(true);
  ASSERT_TRUE(value);
  EXPECT_EQ(*value, "a text");
  EXPECT_EQ(value.error(), "") << "no error text on success";

  const Result<std::string> failed = Text(false);
  EXPECT_FALSE(failed);
  EXPECT_EQ(failed.error(), "no text");
  EXPECT_EQ(failed.value_or("fallback"), "fallback");
}

TEST(Result, AFalseOrEmptyValueIsStillASuccess) {
  // The outer bool is the Result's own; the false inside it is not consulted.
  EXPECT_TRUE(Result<bool>(false));
  EXPECT_TRUE(Result<std::unique_ptr<int>>(nullptr));
  EXPECT_TRUE(Result<std::vector<int>>(std::vector<int>{}));
}

TEST(Result, MovesItsValueOutWithoutCopying) {
  Result<std::unique_ptr<int>> owned = std::make_unique<int>(7);
  ASSERT_TRUE(owned);
  // value() must be called on an rvalue here, since a unique_ptr cannot be copied out.
  std::unique_ptr<int> taken = std::move(owned).value();
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(*taken, 7);

  Result<std::vector<int>> numbers = std::vector<int>(1000, 1);
  // A moved vector keeps its heap block while a copy gets a new one, so comparing addresses tells
  // them apart.
  const int* storage = numbers->data();
  Result<std::vector<int>> moved = std::move(numbers);
  EXPECT_EQ(moved->data(), storage) << "moving the result moved the vector";

  Result<std::unique_ptr<int>> failed = Failure("gone");
  Result<std::unique_ptr<int>> movedFailure = std::move(failed);
  EXPECT_EQ(movedFailure.error(), "gone");
}

TEST(Result, VoidFormIsSuccessUnlessGivenAFailure) {
  const Result<void> done;
  EXPECT_TRUE(done);
  EXPECT_EQ(done.error(), "");
  const Result<void> failed = Failure("cannot write settings.json: No space left on device");
  EXPECT_FALSE(failed);
  EXPECT_EQ(failed.error(), "cannot write settings.json: No space left on device");
  const Result<void> copy = failed;
  EXPECT_EQ(copy.error(), failed.error());
}

TEST(Result, ReadingTheValueOfAFailureIsAProgrammingErrorThatNamesTheFailure) {
  const Result<int> failed = Failure("not a number");
  try {
    (void)failed.value();
    // Reached only if value() did not throw.
    FAIL() << "no error";
  } catch (const std::logic_error& e) {
    EXPECT_NE(std::string(e.what()).find("not a number"), std::string::npos) << e.what();
  }
}

}  // namespace

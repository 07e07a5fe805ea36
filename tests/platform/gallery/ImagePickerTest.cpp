/*
 * Drives an image picker through whole picks and checks that a callback hears its answer only when
 * Poll runs. PickImage returns the permission at once and, if granted, opens a request;
 * SetNextPick or Cancel settles that request, and the next Poll delivers the result. Answers set
 * before a pick wait in order for later picks. Every picker test gets a fresh fixture, whose
 * picker and list of received paths its steps share, so the order of calls is itself under test.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/gallery/ImagePicker.h"

namespace platform::gallery {
namespace {

class ImagePickerTest : public ::testing::Test {
 protected:
  // The callback holds a pointer to the fixture, so it must not run after the test has ended.
  ImagePicker::Callback Record() {
    return [this](const std::string& path) { answers_.push_back(path); };
  }
  ImagePicker picker_;
  std::vector<std::string> answers_;
};

TEST_F(ImagePickerTest, AnswerArrivesOnlyThroughPoll) {
  EXPECT_EQ(picker_.PickImage(Record(), "Select a PNG image", "image/png"), Permission::Granted);
  EXPECT_TRUE(picker_.Busy());
  ASSERT_TRUE(picker_.OpenRequest());
  EXPECT_EQ(picker_.OpenRequest()->title, "Select a PNG image");
  EXPECT_EQ(picker_.OpenRequest()->mime, "image/png");
  picker_.Poll();
  EXPECT_TRUE(answers_.empty());
  picker_.SetNextPick("/pictures/a.png");
  EXPECT_TRUE(answers_.empty());
  // The request closes as soon as it has an answer, although the callback is still waiting for
  // Poll.
  EXPECT_FALSE(picker_.Busy());
  picker_.Poll();
  EXPECT_EQ(answers_, std::vector<std::string>{"/pictures/a.png"});
  // A further Poll must not repeat the answer, so the list stays at one entry.
  picker_.Poll();
  EXPECT_EQ(answers_.size(), 1u);
}

TEST_F(ImagePickerTest, AnswersGivenBeforehandServePicksInOrder) {
  picker_.SetNextPick("/pictures/first.png");
  picker_.SetNextPick("/pictures/second.jpg");
  picker_.PickImage(Record(), "t", "image/png");
  picker_.Poll();
  picker_.PickImage(Record(), "t", "image/png");
  picker_.Poll();
  EXPECT_EQ(answers_, (std::vector<std::string>{"/pictures/first.png", "/pictures/second.jpg"}));
}

TEST_F(ImagePickerTest, CancelAnswersWithNoPath) {
  picker_.PickImage(Record(), "t", "image/png");
  picker_.Cancel();
  picker_.Poll();
  // The list must hold one entry: a cancelled pick still runs its callback once.
  EXPECT_EQ(answers_, std::vector<std::string>{""});
  EXPECT_FALSE(picker_.Busy());
}

TEST_F(ImagePickerTest, DeniedPermissionNeverAnswers) {
  picker_.SetPermission(Permission::Denied);
  EXPECT_EQ(picker_.PickImage(Record(), "t", "image/png"), Permission::Denied);
  EXPECT_FALSE(picker_.Busy());
  picker_.Poll();
  EXPECT_TRUE(answers_.empty());
}

struct AskCase {
  bool grant;
  Permission result;
  bool opens;
};

class AskTest : public ImagePickerTest, public ::testing::WithParamInterface<AskCase> {};

TEST_P(AskTest, ShouldAskIsAnsweredAtThePick) {
  picker_.SetPermission(Permission::ShouldAsk);
  picker_.SetAskAnswer(GetParam().grant);
  // Asking for the state does not settle it; PickImage does, using the answer stored by
  // SetAskAnswer.
  EXPECT_EQ(picker_.CheckPermission(), Permission::ShouldAsk);
  EXPECT_EQ(picker_.PickImage(Record(), "t", "image/png"), GetParam().result);
  EXPECT_EQ(picker_.Busy(), GetParam().opens);
  EXPECT_EQ(picker_.CheckPermission(), GetParam().result);  // the answer is remembered
}

INSTANTIATE_TEST_SUITE_P(Answers, AskTest,
                         ::testing::Values(AskCase{true, Permission::Granted, true},
                                           AskCase{false, Permission::Denied, false}));

TEST_F(ImagePickerTest, SecondPickWhileOpenGetsNoPicture) {
  std::vector<std::string> second;
  picker_.PickImage(Record(), "t", "image/png");
  picker_.PickImage([&](const std::string& path) { second.push_back(path); }, "t", "image/png");
  // This Poll answers only the refused second pick. The first request stays open and takes the
  // path set below.
  picker_.Poll();
  EXPECT_EQ(second, std::vector<std::string>{""});
  EXPECT_TRUE(answers_.empty());
  picker_.SetNextPick("/pictures/a.png");
  picker_.Poll();
  EXPECT_EQ(answers_, std::vector<std::string>{"/pictures/a.png"});
}

TEST_F(ImagePickerTest, PickOpenedFromACallbackIsAnsweredOnTheNextPoll) {
  picker_.SetNextPick("/pictures/a.png");
  picker_.SetNextPick("/pictures/b.png");
  picker_.PickImage(
      [&](const std::string& path) {
        answers_.push_back(path);
        // The second path is already queued here, yet the first Poll must not deliver it too.
        // Record opens no further pick, so the chain ends there.
        picker_.PickImage(Record(), "t", "image/png");
      },
      "t", "image/png");
  picker_.Poll();
  EXPECT_EQ(answers_, std::vector<std::string>{"/pictures/a.png"});
  picker_.Poll();
  EXPECT_EQ(answers_, (std::vector<std::string>{"/pictures/a.png", "/pictures/b.png"}));
}

TEST_F(ImagePickerTest, AnswerFromAnotherThreadIsDeliveredOnTheMainThread) {
  const auto mainThread = std::this_thread::get_id();
  std::optional<std::thread::id> calledOn;
  picker_.PickImage([&](const std::string&) { calledOn = std::this_thread::get_id(); }, "t", "image/png");
  // Joining first means the answer is already in when calledOn is checked, so an empty calledOn
  // proves that the other thread did not run the callback.
  std::thread([&] { picker_.SetNextPick("/pictures/a.png"); }).join();
  EXPECT_FALSE(calledOn);
  picker_.Poll();
  ASSERT_TRUE(calledOn);
  EXPECT_EQ(*calledOn, mainThread);
}

TEST(PermissionTest, NamesForTheLog) {
  EXPECT_EQ(ToString(Permission::Granted), "Granted");
  EXPECT_EQ(ToString(Permission::Denied), "Denied");
  EXPECT_EQ(ToString(Permission::ShouldAsk), "ShouldAsk");
  // The numeric values are pinned as well, so reordering the enumerators fails here.
  EXPECT_EQ(static_cast<int>(Permission::Denied), 0);
  EXPECT_EQ(static_cast<int>(Permission::Granted), 1);
  EXPECT_EQ(static_cast<int>(Permission::ShouldAsk), 2);
}

}  // namespace
}  // namespace platform::gallery

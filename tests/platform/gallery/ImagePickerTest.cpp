/*
 * Checks a picker that has one image request open at a time and hands the answer to the request's
 * callback from Poll. An answer can come from a path set beforehand or later, a dropped file, a
 * cancel, or a chooser whose work runs on its own; an empty path means no picture. The fixture
 * holds the picker and the list of delivered paths. FakeChooser takes the place of a real dialog
 * and holds its answer back until released. Tests that depend on its work poll until a condition
 * holds or a time limit passes.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/gallery/ImagePicker.h"

namespace platform::gallery {
namespace {

class ImagePickerTest : public ::testing::Test {
 protected:
  // Keeps each delivered path, empty ones too, so the list shows a doubled or missing call as well
  // as a wrong path.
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
  // Polling an unanswered request must leave it open and call nothing.
  picker_.Poll();
  EXPECT_TRUE(answers_.empty());
  // With a request open this answers it; with none open the path is queued for a later pick.
  picker_.SetNextPick("/pictures/a.png");
  EXPECT_TRUE(answers_.empty());
  // The request counts as closed once it has its answer, even though the callback has not run yet.
  EXPECT_FALSE(picker_.Busy());
  picker_.Poll();
  EXPECT_EQ(answers_, std::vector<std::string>{"/pictures/a.png"});
  // A delivered answer is used up, so another poll must not repeat it.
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
  EXPECT_EQ(answers_, std::vector<std::string>{""});
  EXPECT_FALSE(picker_.Busy());
}

// A refusal is told by the return value alone. The callback does not run, so a caller that waits
// only for the callback would wait for good.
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
  // Whether the pick leaves a request open.
  bool opens;
};

class AskTest : public ImagePickerTest, public ::testing::WithParamInterface<AskCase> {};

TEST_P(AskTest, ShouldAskIsAnsweredAtThePick) {
  picker_.SetPermission(Permission::ShouldAsk);
  // Sets what the question will be answered with, without asking it: the permission still reads
  // ShouldAsk until a pick is made.
  picker_.SetAskAnswer(GetParam().grant);
  EXPECT_EQ(picker_.CheckPermission(), Permission::ShouldAsk);
  EXPECT_EQ(picker_.PickImage(Record(), "t", "image/png"), GetParam().result);
  EXPECT_EQ(picker_.Busy(), GetParam().opens);
  EXPECT_EQ(picker_.CheckPermission(), GetParam().result);  // the answer is remembered
}

INSTANTIATE_TEST_SUITE_P(Answers, AskTest,
                         ::testing::Values(AskCase{true, Permission::Granted, true},
                                           AskCase{false, Permission::Denied, false}));

// The second caller is turned away through its own callback, with an empty path on the next poll.
// The first request stays open and still gets the real answer.
TEST_F(ImagePickerTest, SecondPickWhileOpenGetsNoPicture) {
  std::vector<std::string> second;
  picker_.PickImage(Record(), "t", "image/png");
  picker_.PickImage([&](const std::string& path) { second.push_back(path); }, "t", "image/png");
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
        // This pick is made while Poll is delivering. It takes b.png from the queue but must wait
        // for the next poll, so a callback that picks again does not keep one Poll going.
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
  // The join puts the answer in place before the checks below, so an empty calledOn shows that
  // SetNextPick itself ran no callback on the other thread.
  std::thread([&] { picker_.SetNextPick("/pictures/a.png"); }).join();
  EXPECT_FALSE(calledOn);
  picker_.Poll();
  ASSERT_TRUE(calledOn);
  EXPECT_EQ(*calledOn, mainThread);
}

// A chooser that records what it was asked and answers as told, once let go; it notes whether
// it was asked to stop.
class FakeChooser {
 public:
  // Shared with the work, which may outlive the case by a moment once it is asked to stop.
  struct State {
    // Not atomic: a test writes it before the pick starts the work, and after that the work only
    // reads it.
    ImagePicker::ChooserAnswer answer;
    std::atomic<bool> release{false};
    std::atomic<bool> stopped{false};
  };
  // The outer function runs inside PickImage and writes to this object, so the FakeChooser must
  // live as long as picks can reach it. The work holds the shared state by value instead and does
  // not touch the FakeChooser.
  ImagePicker::Chooser Get() {
    return [this](const ImagePicker::Request& request) {
      asked.push_back(request);
      return Task<ImagePicker::ChooserAnswer>::Start([state = state_](std::stop_token stop) {
        // Ends on release or on a stop request. Without the second condition, work that is never
        // released would run on for ever.
        while (!state->release.load() && !stop.stop_requested())
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (stop.stop_requested()) state->stopped.store(true);
        // Stopped work still returns its answer, so it is up to the picker to drop an answer that
        // comes too late.
        return state->answer;
      });
    };
  }
  // Polls `done` within a time no loaded machine comes near.
  static bool Eventually(const std::function<bool()>& done) {
    // The steady clock is not moved by changes to the system time, which could cut the wait short
    // or stretch it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  ImagePicker::ChooserAnswer& answer() { return state_->answer; }  // set before the pick
  void Release() { state_->release = true; }
  bool Stopped() const { return state_->stopped.load(); }
  // Filled on the thread that calls PickImage, so tests can read it right after the pick without a
  // lock.
  std::vector<ImagePicker::Request> asked;

 private:
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

TEST_F(ImagePickerTest, AnswersGivenBeforehandComeBeforeTheChooser) {
  FakeChooser chooser;
  picker_.UseChooser(chooser.Get());
  picker_.SetNextPick("/pictures/scenario.png");
  picker_.PickImage(Record(), "t", "image/png");
  picker_.Poll();
  EXPECT_EQ(answers_, std::vector<std::string>{"/pictures/scenario.png"});
  // The queued path settles the pick before the chooser would be called, so no dialog would open.
  EXPECT_TRUE(chooser.asked.empty());
}

struct ChooserCase {
  ImagePicker::ChooserAnswer::Kind kind;
  std::string path;
  // The paths the callback must have received, in order; a cancelled choice gives one empty path,
  // not an empty list.
  std::vector<std::string> delivered;
};

class ChooserAnswerTest : public ImagePickerTest, public ::testing::WithParamInterface<ChooserCase> {};

TEST_P(ChooserAnswerTest, TheChoosersAnswerIsDeliveredOnPoll) {
  FakeChooser chooser;
  chooser.answer().kind = GetParam().kind;
  chooser.answer().path = GetParam().path;
  picker_.UseChooser(chooser.Get());
  picker_.PickImage(Record(), "Select a PNG image", "image/png");
  ASSERT_EQ(chooser.asked.size(), 1u);
  EXPECT_EQ(chooser.asked[0].title, "Select a PNG image");
  chooser.Release();
  // Poll is called inside the condition because the chooser's answer reaches the callback only
  // through it.
  ASSERT_TRUE(chooser.Eventually([&] {
    picker_.Poll();
    return !answers_.empty();
  }));
  EXPECT_EQ(answers_, GetParam().delivered);
  EXPECT_FALSE(picker_.Busy());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ChooserAnswerTest,
    ::testing::Values(ChooserCase{ImagePicker::ChooserAnswer::Kind::Chosen, "/p/a.png", {"/p/a.png"}},
                      ChooserCase{ImagePicker::ChooserAnswer::Kind::Cancelled, "", {""}}));

TEST_F(ImagePickerTest, AnInAppListWaitsForItsAnswerAndGoesWithIt) {
  FakeChooser chooser;
  // This kind of answer does not settle the pick. It supplies files to choose from, and the
  // request stays open until a path is given.
  chooser.answer().kind = ImagePicker::ChooserAnswer::Kind::InAppList;
  chooser.answer().list.folder = "/home/u/Pictures";
  chooser.answer().list.files.names = {"a.png", "b.jpg"};
  chooser.Release();
  picker_.UseChooser(chooser.Get());
  picker_.PickImage(Record(), "t", "image/png");
  ASSERT_TRUE(chooser.Eventually([&] {
    picker_.Poll();
    return picker_.OpenList().has_value();
  }));
  EXPECT_EQ(picker_.OpenList()->files.names, (std::vector<std::string>{"a.png", "b.jpg"}));
  // The same pick value in both ties the list to the request it was made for.
  EXPECT_EQ(picker_.OpenList()->pick, picker_.OpenRequest()->pick);
  EXPECT_TRUE(picker_.Busy());
  picker_.SetNextPick("/home/u/Pictures/b.jpg");
  // The list closes as soon as the path is set, before Poll has delivered it.
  EXPECT_FALSE(picker_.OpenList());
  picker_.Poll();
  EXPECT_EQ(answers_, std::vector<std::string>{"/home/u/Pictures/b.jpg"});
}

TEST_F(ImagePickerTest, AnAnswerFromElsewhereStopsTheChooser) {
  FakeChooser chooser;
  chooser.answer().kind = ImagePicker::ChooserAnswer::Kind::Chosen;
  chooser.answer().path = "/never.png";
  picker_.UseChooser(chooser.Get());
  picker_.PickImage(Record(), "t", "image/png");
  // The chooser has not been released, so only a stop request can end its work; the drop must
  // cause that.
  picker_.Drop("/dropped/photo.png");
  ASSERT_TRUE(chooser.Eventually([&] { return chooser.Stopped(); }));
  picker_.Poll();
  // The second poll gives a late "/never.png" the chance to turn up; the list must still hold just
  // the dropped path.
  picker_.Poll();
  EXPECT_EQ(answers_, std::vector<std::string>{"/dropped/photo.png"});
}

TEST_F(ImagePickerTest, ADropWithNoPickOpenWaitsForTheNextPick) {
  FakeChooser chooser;
  picker_.UseChooser(chooser.Get());
  picker_.Drop("/dropped/first.png");
  picker_.Drop("/dropped/second.png");  // the last drop counts
  EXPECT_TRUE(picker_.HasDrop());
  picker_.PickImage(Record(), "t", "image/png");
  // The pick takes the kept drop at once, so it cannot answer a later pick as well.
  EXPECT_FALSE(picker_.HasDrop());
  picker_.Poll();
  EXPECT_EQ(answers_, std::vector<std::string>{"/dropped/second.png"});
  EXPECT_TRUE(chooser.asked.empty()) << "a dropped file needs no chooser";

  picker_.Drop("/dropped/ignored.png");
  picker_.DiscardDrop();
  EXPECT_FALSE(picker_.HasDrop());
  // With the drop discarded, nothing is left to answer this pick, so it goes to the chooser.
  picker_.PickImage(Record(), "t", "image/png");
  EXPECT_EQ(chooser.asked.size(), 1u);
  // The chooser is never released here, so the test closes the pick itself.
  picker_.Cancel();
  picker_.Poll();
}

TEST(PermissionTest, NamesForTheLog) {
  EXPECT_EQ(ToString(Permission::Granted), "Granted");
  EXPECT_EQ(ToString(Permission::Denied), "Denied");
  EXPECT_EQ(ToString(Permission::ShouldAsk), "ShouldAsk");
  // The numbers are checked along with the names, so reordering the enumerators fails here even
  // where the code still compiles.
  EXPECT_EQ(static_cast<int>(Permission::Denied), 0);
  EXPECT_EQ(static_cast<int>(Permission::Granted), 1);
  EXPECT_EQ(static_cast<int>(Permission::ShouldAsk), 2);
}

}  // namespace
}  // namespace platform::gallery

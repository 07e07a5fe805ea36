// Touch phases and deltas as components see them, frame by frame.
#include <vector>

#include "MapTestScene.h"
#include "platform/engine/Input.h"

namespace app::test {
namespace {

using platform::Input;
using platform::Touch;
using platform::TouchPhase;
using platform::Vec2;

// Records what Update reads, so the test sees the values of that Tick and not later ones.
class TouchProbe : public platform::Component {
 public:
  // One entry per Tick, an empty one when no finger is down, so Frame(i) is the i-th Tick counted
  // from 0. The pointer and button lists below grow in the same Update and share that index.
  std::vector<std::vector<Touch>> frames;
  std::vector<platform::Vec3> pointer;
  std::vector<bool> down, held, up;

 protected:
  void Update() override {
    std::vector<Touch> now;
    for (int i = 0; i < Input::touchCount(); ++i) now.push_back(Input::GetTouch(i));
    frames.push_back(now);
    pointer.push_back(Input::mousePosition());
    down.push_back(Input::GetMouseButtonDown(0));
    held.push_back(Input::GetMouseButton(0));
    up.push_back(Input::GetMouseButtonUp(0));
  }
};

class InputTest : public MapTestScene {
 protected:
  // The engine is a member of the base class, so it is already built when this initializer runs.
  // The probe therefore exists before a test body starts and sees its first Tick.
  TouchProbe* probe = engine.CreateGameObject("Probe")->AddComponent<TouchProbe>();
  // at() throws when fewer Ticks have run than a test expects, so a missing frame fails the test
  // instead of reading past the end.
  const std::vector<Touch>& Frame(std::size_t i) { return probe->frames.at(i); }
};

TEST_F(InputTest, OneFingerGoesThroughEveryPhaseWithDeltasPerFrame) {
  // Input is fed between Ticks and seen in the next one, so each Tick below closes one step of the
  // touch: down, moved, at rest, lifted, gone.
  Input::BeginTouch(7, {100, 200});
  engine.Tick(0.1);
  Input::MoveTouch(7, {104, 190});
  Input::MoveTouch(7, {110, 180});  // two moves in one frame add up
  engine.Tick(0.1);
  // Nothing was fed since the last Tick, which is what makes this frame Stationary with a zero
  // delta.
  engine.Tick(0.1);
  Input::MoveTouch(7, {111, 180});
  // The move and the lift fall in the same frame. The Ended record still carries the move: x goes
  // from 110 to 111, a delta of {1, 0}.
  Input::EndTouch(7);
  engine.Tick(0.1);
  engine.Tick(0.1);

  struct Want {
    TouchPhase phase;
    Vec2 position, delta;
  };
  // Deltas run from the position of the previous frame, not of the previous move. The second row
  // is {110 - 100, 180 - 200} = {10, -20}, although the last single move was only {6, -10}.
  const std::vector<Want> want = {
      {TouchPhase::Began, {100, 200}, {0, 0}},
      {TouchPhase::Moved, {110, 180}, {10, -20}},
      {TouchPhase::Stationary, {110, 180}, {0, 0}},
      {TouchPhase::Ended, {111, 180}, {1, 0}},
  };
  // Five frames against four wanted rows: the extra one is the Tick after the lift, checked on its
  // own at the end.
  ASSERT_EQ(probe->frames.size(), 5u);
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(Frame(i).size(), 1u);
    EXPECT_EQ(Frame(i)[0].fingerId, 7);
    EXPECT_EQ(Frame(i)[0].phase, want[i].phase);
    EXPECT_EQ(Frame(i)[0].position, want[i].position);
    EXPECT_EQ(Frame(i)[0].deltaPosition, want[i].delta);
  }
  EXPECT_TRUE(Frame(4).empty()) << "an ended touch is shown for one frame only";
}

TEST_F(InputTest, NothingFedBeforeATickIsVisibleDuringIt) {
  engine.Tick(0.1);
  Input::BeginTouch(1, {5, 5});
  // Read outside a Tick, the count is still that of the frame that just ran. A BeginTouch does not
  // show until the next Tick takes it over.
  EXPECT_EQ(Input::touchCount(), 0) << "the touch belongs to the next frame";
  engine.Tick(0.1);
  EXPECT_TRUE(Frame(0).empty());
  EXPECT_EQ(Frame(1).size(), 1u);
}

TEST_F(InputTest, ATapWithinOneFrameStillBeginsAndThenEnds) {
  Input::BeginTouch(3, {10, 10});
  // Both calls come before the first Tick. Began takes frame 0 and Ended is held back to frame 1,
  // so a component that waits for either phase does not miss a quick tap.
  Input::EndTouch(3);
  engine.Tick(0.1);
  engine.Tick(0.1);
  engine.Tick(0.1);
  ASSERT_EQ(Frame(0).size(), 1u);
  EXPECT_EQ(Frame(0)[0].phase, TouchPhase::Began);
  ASSERT_EQ(Frame(1).size(), 1u);
  EXPECT_EQ(Frame(1)[0].phase, TouchPhase::Ended);
  EXPECT_TRUE(Frame(2).empty());
}

TEST_F(InputTest, FingersKeepTheOrderTheyWentDownInAndCancelIsItsOwnPhase) {
  Input::BeginTouch(2, {1, 1});
  Input::BeginTouch(9, {2, 2});
  Input::BeginTouch(2, {50, 50});  // already down: ignored
  engine.Tick(0.1);
  // The cancelled finger keeps its place at index 0 for the one frame that shows Canceled. Only
  // after that does finger 9 move up from index 1 to 0.
  Input::CancelTouch(2);
  engine.Tick(0.1);
  engine.Tick(0.1);
  ASSERT_EQ(Frame(0).size(), 2u);
  EXPECT_EQ(Frame(0)[0].fingerId, 2);
  // Still the place of the first BeginTouch: the repeated one at {50, 50} neither adds a second
  // entry nor moves the finger.
  EXPECT_EQ(Frame(0)[0].position, (Vec2{1, 1}));
  EXPECT_EQ(Frame(0)[1].fingerId, 9);
  ASSERT_EQ(Frame(1).size(), 2u);
  EXPECT_EQ(Frame(1)[0].phase, TouchPhase::Canceled);
  EXPECT_EQ(Frame(1)[1].phase, TouchPhase::Stationary);
  ASSERT_EQ(Frame(2).size(), 1u);
  EXPECT_EQ(Frame(2)[0].fingerId, 9);
}

TEST_F(InputTest, PointerFollowsTheFirstTouchElseTheMouse) {
  // Set once, before any touch. The last check relies on the touch not overwriting it: once the
  // finger is gone the pointer is back at {300, 400}.
  Input::SetMousePosition({300, 400});
  engine.Tick(0.1);
  Input::BeginTouch(0, {20, 30});
  engine.Tick(0.1);
  Input::EndTouch(0);
  engine.Tick(0.1);
  engine.Tick(0.1);
  EXPECT_EQ(probe->pointer[0], (platform::Vec3{300, 400, 0}));
  EXPECT_EQ(probe->pointer[1], (platform::Vec3{20, 30, 0}));
  EXPECT_EQ(probe->pointer[3], (platform::Vec3{300, 400, 0}));
}

TEST_F(InputTest, AClickWithinOneFrameShowsDownThenUp) {
  Input::SetMouseButton(0, true);
  // Pressed and released before any Tick. Frame 0 reports down and held, frame 1 reports up with
  // the button no longer held, so down and up do not share a frame.
  Input::SetMouseButton(0, false);
  engine.Tick(0.1);
  engine.Tick(0.1);
  engine.Tick(0.1);
  EXPECT_EQ(probe->down, (std::vector<bool>{true, false, false}));
  EXPECT_EQ(probe->held, (std::vector<bool>{true, false, false}));
  EXPECT_EQ(probe->up, (std::vector<bool>{false, true, false}));
}

// A press held over several frames goes down once and up once, with the button held in
// between: whatever reacts to the press does so once, not on every frame it lasts.
TEST_F(InputTest, APressHeldForSeveralFramesGoesDownAndUpOnce) {
  Input::SetMouseButton(0, true);
  // Frames 0 to 3 see the button held. The release comes after them, so up shows in frame 4, where
  // held is already false.
  for (int i = 0; i < 4; ++i) engine.Tick(0.1);
  Input::SetMouseButton(0, false);
  engine.Tick(0.1);
  engine.Tick(0.1);
  EXPECT_EQ(probe->down, (std::vector<bool>{true, false, false, false, false, false}));
  EXPECT_EQ(probe->held, (std::vector<bool>{true, true, true, true, false, false}));
  EXPECT_EQ(probe->up, (std::vector<bool>{false, false, false, false, true, false}));

  Input::BeginTouch(2, {40, 40});
  for (int i = 0; i < 4; ++i) engine.Tick(0.1);
  Input::EndTouch(2);
  engine.Tick(0.1);
  engine.Tick(0.1);
  std::vector<TouchPhase> phases;
  // The probe is the one used for the mouse above, whose six Ticks fill frames 0 to 5, so the
  // touch starts at index 6. The final frame has no touch and adds no phase, which leaves five
  // phases for six Ticks.
  for (std::size_t i = 6; i < probe->frames.size(); ++i) {
    for (const Touch& t : Frame(i)) phases.push_back(t.phase);
  }
  EXPECT_EQ(phases, (std::vector<TouchPhase>{TouchPhase::Began, TouchPhase::Stationary, TouchPhase::Stationary,
                                             TouchPhase::Stationary, TouchPhase::Ended}));
}

TEST_F(InputTest, ResetForgetsTouchesAndScreenSize) {
  Input::SetScreenSize(640, 480);
  // A zero width rejects the whole call: the height stays at 480 and does not become 100.
  Input::SetScreenSize(0, 100);  // ignored
  EXPECT_EQ(Input::screenWidth(), 640);
  EXPECT_EQ(Input::screenHeight(), 480);
  Input::BeginTouch(0, {1, 1});
  engine.Tick(0.1);
  // Takes effect at once, without a Tick: the touch is gone and the size is back at the default of
  // 1080 x 1920. The base fixture makes the same call before and after each test, so a size set in
  // one does not carry over to the next.
  Input::Reset();
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_EQ(Input::screenWidth(), 1080);
  EXPECT_EQ(Input::screenHeight(), 1920);
}

}  // namespace
}  // namespace app::test

/*
 * Keeps what was fed apart from what components read in a frame. Feeding calls leave pending flags
 * and queued button changes in one shared State; Sync notices a new frame and runs Advance, which
 * shows each finger's next phase and at most one change per button. Reads within one frame
 * therefore agree on touches and buttons, however many there are. The mouse position and the
 * screen size skip this and take effect at once.
 */
#include "platform/engine/Input.h"

#include <algorithm>
#include <array>
#include <deque>
#include <vector>

#include "platform/engine/Engine.h"

namespace platform {
namespace {

constexpr int kDefaultWidth = 1080;  // a phone held upright
constexpr int kDefaultHeight = 1920;

// Shows Began first, then Moved or Stationary, then Ended or Canceled for one frame, and is erased
// by the next Advance.
struct Finger {
  int id = -1;
  Vec2 position{};       // the latest fed position
  Vec2 shownPosition{};  // the position components saw in the last frame
  bool beginPending = true;
  bool endPending = false;
  bool cancelPending = false;
  bool shown = false;
  TouchPhase lastPhase = TouchPhase::Began;

  // True once components could see the end. The entry stays listed until the next Advance, but its
  // id and its place are already free for BeginTouch.
  bool Gone() const { return shown && (lastPhase == TouchPhase::Ended || lastPhase == TouchPhase::Canceled); }
};

struct State {
  std::vector<Finger> fingers;  // in the order they went down
  std::vector<Touch> frame;     // what this frame's components read
  Vec2 mouse{};
  std::array<bool, Input::kMouseButtons> buttonNow{};
  std::array<bool, Input::kMouseButtons> buttonPrev{};
  // Changes fed but not yet shown, one per frame, so a click within one frame still shows
  // a down and then an up.
  std::array<std::deque<bool>, Input::kMouseButtons> buttonQueue{};
  int width = kDefaultWidth;
  int height = kDefaultHeight;
  // Only compared, never dereferenced, so it may outlive its engine.
  const Engine* engine = nullptr;
  std::int64_t frameSeen = -1;
};

State& S() {
  static State state;
  return state;
}

// Erasing comes first, so a finger whose end was just shown keeps its touch for that whole frame.
void Advance(State& s) {
  std::erase_if(s.fingers, [](const Finger& f) { return f.Gone(); });
  s.frame.clear();
  for (Finger& f : s.fingers) {
    Touch t{f.id, f.position, {}, TouchPhase::Stationary};
    // Began wins over a waiting end: a tap fed between two frames shows Began now and Ended in the
    // next. Moves made before this count as the starting position, with no delta.
    if (f.beginPending) {
      f.beginPending = false;
      t.phase = TouchPhase::Began;
    } else {
      // Measured from the last shown position: shown at x = 10, then fed 12 and 15, gives a delta
      // of 5.
      t.deltaPosition = f.position - f.shownPosition;
      if (f.cancelPending)
        t.phase = TouchPhase::Canceled;
      else if (f.endPending)
        t.phase = TouchPhase::Ended;
      else
        t.phase = t.deltaPosition == Vec2{} ? TouchPhase::Stationary : TouchPhase::Moved;
    }
    f.shownPosition = f.position;
    f.lastPhase = t.phase;
    f.shown = true;
    s.frame.push_back(t);
  }
  for (int b = 0; b < Input::kMouseButtons; ++b) {
    // Copied even when the queue is empty, so Down and Up last one frame. A press and release fed
    // together give now/prev true/false, then false/true, then false/false.
    s.buttonPrev[b] = s.buttonNow[b];
    if (!s.buttonQueue[b].empty()) {
      s.buttonNow[b] = s.buttonQueue[b].front();
      s.buttonQueue[b].pop_front();
    }
  }
}

// Brings the frame view up to the engine's current frame. Frames in which nobody looked are
// caught up (a few steps are enough to settle every phase).
State& Sync() {
  State& s = S();
  const Engine* engine = Engine::HasCurrent() ? &Engine::Current() : nullptr;
  // Without an engine the frame stays 0, so the state steps once and then stands still.
  const std::int64_t frame = engine ? Engine::Current().clock().FrameCount() : 0;
  if (engine == s.engine && frame == s.frameSeen) return s;
  std::int64_t steps = 1;
  // Three steps take an unseen tap through Began, Ended and removal, so a jump from frame 10 to 50
  // needs no more. Longer button queues go on draining in later frames. A changed engine or a
  // lower frame count gives one step.
  if (engine == s.engine && frame > s.frameSeen) steps = std::min<std::int64_t>(frame - s.frameSeen, 3);
  s.engine = engine;
  s.frameSeen = frame;
  for (std::int64_t i = 0; i < steps; ++i) Advance(s);
  return s;
}

// Skips fingers with a waiting end or cancel, so later moves cannot shift where they end. The
// pointer holds only until the list changes.
Finger* Live(State& s, int fingerId) {
  for (Finger& f : s.fingers)
    if (f.id == fingerId && !f.Gone() && !f.endPending && !f.cancelPending) return &f;
  return nullptr;
}

bool ValidButton(int button) { return button >= 0 && button < Input::kMouseButtons; }

}  // namespace

int Input::touchCount() { return static_cast<int>(Sync().frame.size()); }

Touch Input::GetTouch(int index) {
  const State& s = Sync();
  if (index < 0 || index >= static_cast<int>(s.frame.size())) return {};
  return s.frame[static_cast<std::size_t>(index)];
}

Vec3 Input::mousePosition() {
  const State& s = Sync();
  // A finger still counts in the frame that shows its end. When the first finger goes, the pointer
  // jumps to the next one.
  const Vec2 p = s.frame.empty() ? s.mouse : s.frame.front().position;
  return {p.x, p.y, 0};
}

bool Input::GetMouseButton(int button) { return ValidButton(button) && Sync().buttonNow[button]; }

bool Input::GetMouseButtonDown(int button) {
  if (!ValidButton(button)) return false;
  const State& s = Sync();
  return s.buttonNow[button] && !s.buttonPrev[button];
}

bool Input::GetMouseButtonUp(int button) {
  if (!ValidButton(button)) return false;
  const State& s = Sync();
  return !s.buttonNow[button] && s.buttonPrev[button];
}

int Input::screenWidth() { return S().width; }
int Input::screenHeight() { return S().height; }

void Input::SetScreenSize(int width, int height) {
  if (width <= 0 || height <= 0) return;
  S().width = width;
  S().height = height;
}

void Input::BeginTouch(int fingerId, Vec2 position) {
  // Syncing before storing settles the current frame, so the new finger first appears in the next
  // one.
  State& s = Sync();
  int down = 0;
  for (const Finger& f : s.fingers) {
    if (f.Gone()) continue;
    if (f.id == fingerId) return;  // already down (or its end is not shown yet)
    ++down;
  }
  // Fingers whose end is still waiting count towards the limit; those already shown as ended do
  // not.
  if (down >= kMaxTouches) return;
  Finger f;
  f.id = fingerId;
  f.position = position;
  f.shownPosition = position;
  s.fingers.push_back(f);
}

void Input::MoveTouch(int fingerId, Vec2 position) {
  if (Finger* f = Live(Sync(), fingerId)) f->position = position;
}

void Input::EndTouch(int fingerId) {
  if (Finger* f = Live(Sync(), fingerId)) f->endPending = true;
}

void Input::CancelTouch(int fingerId) {
  if (Finger* f = Live(Sync(), fingerId)) f->cancelPending = true;
}

void Input::SetMousePosition(Vec2 position) { Sync().mouse = position; }

void Input::SetMouseButton(int button, bool down) {
  if (!ValidButton(button)) return;
  State& s = Sync();
  auto& queue = s.buttonQueue[button];
  // Compared with the last queued state, not the shown one: from up, feeding down, down, up queues
  // just down and up.
  const bool last = queue.empty() ? s.buttonNow[button] : queue.back();
  if (down != last) queue.push_back(down);
}

void Input::Reset() { S() = State{}; }

}  // namespace platform

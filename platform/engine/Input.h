#pragma once
// Touches, the mouse and the screen size as components read them during a frame. A window
// or a scenario feeds the raw events; the frame boundary is Engine::Tick, so what was fed
// before a Tick is what that Tick's updates read, and the phases advance at the next Tick.
// Global and main-thread only, like the device's own input.
#include <cstdint>

#include "platform/engine/Vector.h"

namespace platform {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = -1;
  Vec2 position{};       // pixels, origin at the bottom left
  Vec2 deltaPosition{};  // moved since the previous frame
  TouchPhase phase = TouchPhase::Canceled;
};

class Input {
 public:
  static constexpr int kMaxTouches = 10;
  static constexpr int kMouseButtons = 3;

  // ---- read during a frame
  static int touchCount();
  // The touch at `index` in the order the fingers went down; out of range: a default Touch.
  static Touch GetTouch(int index);
  // The pointer: the first touch while a finger is down, as on a phone, else the mouse.
  static Vec3 mousePosition();
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);  // went down this frame
  static bool GetMouseButtonUp(int button);    // went up this frame
  static int screenWidth();
  static int screenHeight();

  // ---- fed by the window, a scenario or a test
  static void SetScreenSize(int width, int height);  // non-positive sizes are ignored
  // A finger that is already down (or beyond kMaxTouches fingers) is ignored.
  static void BeginTouch(int fingerId, Vec2 position);
  static void MoveTouch(int fingerId, Vec2 position);
  static void EndTouch(int fingerId);
  static void CancelTouch(int fingerId);
  static void SetMousePosition(Vec2 position);
  static void SetMouseButton(int button, bool down);

  // Everything back to the start state (no touches, mouse up, default screen size).
  static void Reset();
};

}  // namespace platform

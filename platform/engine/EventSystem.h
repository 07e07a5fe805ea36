#pragma once
// Whether the pointer is over a UI element this frame, so that a tap meant for a button does
// not also reach the scene behind it. The engine knows no layout: the UI layer that draws
// the elements answers, through the test it registers; with none registered the answer is
// false. Main thread only.
#include <cstdint>
#include <functional>

#include "platform/engine/Vector.h"

namespace platform {

class EventSystem {
 public:
  // Whether an interactive element lies under `pointer` (pixels from the bottom left of the
  // Input screen).
  using PointerTest = std::function<bool(Vec2 pointer)>;

  // Keeps its test registered while it lives; the latest live one answers.
  class Registration {
   public:
    Registration() = default;
    explicit Registration(std::uint64_t id) : id_(id) {}
    Registration(Registration&& o) noexcept;
    Registration& operator=(Registration&& o) noexcept;
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;
    ~Registration();

   private:
    std::uint64_t id_ = 0;
  };

  // The pointer as Input reports it (the first touch, else the mouse).
  static bool IsPointerOverGameObject();
  static bool IsPointerOver(Vec2 pointer);

  [[nodiscard]] static Registration SetPointerTest(PointerTest test);
};

}  // namespace platform

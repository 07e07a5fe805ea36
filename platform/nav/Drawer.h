#pragma once
// A drawer that slides in from an edge of the screen.
#include "platform/engine/Component.h"

namespace platform::nav {

class Drawer : public Component {
 public:
  void Open(bool animated = true) {
    open_ = true;
    animated_ = animated;
  }
  void Close(bool animated = true) {
    open_ = false;
    animated_ = animated;
  }
  bool IsOpen() const { return open_; }
  bool LastMoveAnimated() const { return animated_; }

 private:
  bool open_ = false;
  bool animated_ = false;
};

}  // namespace platform::nav

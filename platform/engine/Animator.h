#pragma once
// Plays an object's animations: switched on and off with the component's enabled flag, and
// steered by named boolean parameters that the scene's animations read. The clips themselves
// are scene content; the renderer reads the state.
#include <map>
#include <string>

#include "platform/engine/Component.h"

namespace platform {

class Animator : public Component {
 public:
  void SetBool(const std::string& name, bool value) { bools_[name] = value; }
  // False for a parameter never set.
  bool GetBool(const std::string& name) const;

 private:
  std::map<std::string, bool> bools_;
};

}  // namespace platform

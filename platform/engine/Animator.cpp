/*
 * Looks up a named flag without adding an entry for an unknown name.
 */
#include "platform/engine/Animator.h"

namespace platform {

bool Animator::GetBool(const std::string& name) const {
  const auto found = bools_.find(name);
  return found != bools_.end() && found->second;
}

}  // namespace platform

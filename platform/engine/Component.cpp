/*
 * Switches a component on and off, keeping OnEnable and OnDisable paired through enableCalled_,
 * and passes its routines to the engine with this component as their owner.
 */
#include "platform/engine/Component.h"

#include "platform/engine/Engine.h"

namespace platform {

Component::Component() = default;
Component::~Component() { token_->alive = false; }

Transform& Component::transform() const { return gameObject_->transform(); }

void Component::SetEnabled(bool value) {
  if (enabled_ == value || !IsAlive()) return;
  enabled_ = value;
  // Before Awake, or on an inactive object, only the flag changes; Engine::WakeAndEnable reads it
  // later.
  if (!gameObject_->activeInHierarchy() || !awoken_) return;
  if (value && !enableCalled_) {
    // Set before the callback, so that a SetEnabled(false) made inside OnEnable still reaches
    // OnDisable.
    enableCalled_ = true;
    OnEnable();
  } else if (!value && enableCalled_) {
    enableCalled_ = false;
    OnDisable();
  }
}

bool Component::IsActiveAndEnabled() const {
  return IsAlive() && enabled_ && awoken_ && gameObject_->IsAlive() && gameObject_->activeInHierarchy();
}

RoutineHandle Component::StartCoroutine(Routine routine, std::string name) {
  return gameObject_->engine().StartRoutine(this, std::move(routine), std::move(name));
}

void Component::StopCoroutine(RoutineHandle handle) { gameObject_->engine().StopRoutine(this, handle); }

void Component::StopCoroutine(const std::string& name) { gameObject_->engine().StopRoutines(this, &name); }

void Component::StopAllCoroutines() { gameObject_->engine().StopRoutines(this, nullptr); }

}  // namespace platform

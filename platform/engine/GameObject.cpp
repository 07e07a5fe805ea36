/*
 * Turns a change of an object's own flag or of its place in the tree into Activate or Deactivate
 * calls on the engine, made only when activeInHierarchy really flips.
 */
#include "platform/engine/GameObject.h"

#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"

namespace platform {

GameObject::GameObject(Engine& engine, std::string name) : engine_(engine), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() { token_->alive = false; }

bool GameObject::activeInHierarchy() const {
  for (const Transform* t = &transform_; t; t = t->parent())
    if (!t->gameObject().activeSelf_) return false;
  return true;
}

void GameObject::SetActive(bool active) {
  if (active == activeSelf_ || !IsAlive()) return;
  const bool was = activeInHierarchy();
  // Under an inactive parent both was and now are false, so the flag is stored and the engine is
  // not called.
  activeSelf_ = active;
  const bool now = activeInHierarchy();
  if (was && !now) engine_.Deactivate(*this);
  if (!was && now) engine_.Activate(*this);
}

// The caller must read wasActive before it changes the parent.
void GameObject::OnHierarchyChanged(bool wasActive) {
  const bool now = activeInHierarchy();
  if (wasActive && !now) engine_.Deactivate(*this);
  if (!wasActive && now) engine_.Activate(*this);
}

Scene* GameObject::scene() const {
  const Transform* t = &transform_;
  while (t->parent()) t = t->parent();
  return t->gameObject().scene_;
}

std::string GameObject::Path() const {
  std::string path = name_;
  // Builds from the leaf up: Email, Login/Email, Canvas/Login/Email.
  for (const Transform* t = transform_.parent(); t; t = t->parent()) path = t->gameObject().name() + "/" + path;
  return path;
}

Component* GameObject::Attach(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  raw->gameObject_ = this;
  components_.push_back(std::move(c));
  // Comes last because outside a construction scope Awake can run here, and it needs the owner
  // set.
  engine_.OnComponentAdded(raw);
  return raw;
}

}  // namespace platform

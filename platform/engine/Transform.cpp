/*
 * World coordinates are worked out on demand by walking up the parent chain, so a change to an
 * ancestor's local values shows in the next read with no cache to refresh. SetParent edits both
 * ends of a link, the parent pointer and the parent's child list, which must always agree.
 */
#include "platform/engine/Transform.h"

#include <algorithm>

#include "platform/engine/GameObject.h"

namespace platform {

Transform* Transform::GetChild(int i) const {
  return i >= 0 && i < childCount() ? children_[static_cast<std::size_t>(i)] : nullptr;
}

// Siblings may share a name: if the rest of the path is not found under one match, the search goes
// on with the next.
Transform* Transform::Find(const std::string& path) const {
  const auto slash = path.find('/');
  const std::string head = path.substr(0, slash);
  for (Transform* child : children_) {
    if (!child->gameObject().IsAlive() || child->gameObject().name() != head) continue;
    if (slash == std::string::npos) return child;
    if (Transform* found = child->Find(path.substr(slash + 1))) return found;
  }
  return nullptr;
}

void Transform::SetParent(Transform* parent, bool keepWorld) {
  if (parent == parent_) return;
  for (Transform* p = parent; p; p = p->parent_)
    if (p == this) return;  // would make a cycle
  // Taken while the old parent is still linked; after the move the same call would give a
  // different place.
  const Vec3 world = position();
  const bool wasActive = owner_.activeInHierarchy();
  Scene* scene = owner_.scene();
  if (parent_) {
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  owner_.scene_ = parent_ ? nullptr : scene;  // only roots carry their scene
  if (keepWorld) SetPosition(world);
  owner_.OnHierarchyChanged(wasActive);
}

Vec3 Transform::lossyScale() const {
  Vec3 s = localScale;
  for (Transform* p = parent_; p; p = p->parent_)
    s = {s.x * p->localScale.x, s.y * p->localScale.y, s.z * p->localScale.z};
  return s;
}

Vec3 Transform::TransformPoint(Vec3 local) const {
  const Vec3 s = lossyScale();
  const Vec3 origin = position();
  return {origin.x + local.x * s.x, origin.y + local.y * s.y, origin.z + local.z * s.z};
}

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
  const Vec3 s = lossyScale();
  const Vec3 origin = position();
  // An axis scaled to 0 has no inverse, so it gives 0. Otherwise, with origin 10 and scale 2,
  // world 16 becomes local 3.
  auto div = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
  return {div(world.x - origin.x, s.x), div(world.y - origin.y, s.y), div(world.z - origin.z, s.z)};
}

Vec3 Transform::position() const { return parent_ ? parent_->TransformPoint(localPosition) : localPosition; }

void Transform::SetPosition(Vec3 world) { localPosition = parent_ ? parent_->InverseTransformPoint(world) : world; }

}  // namespace platform

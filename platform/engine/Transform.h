#pragma once
// Where an object sits: a local position, rotation (Euler degrees) and scale relative to its
// parent, and the parent/children links of the scene tree. World position composes the
// parents' positions and scales; rotations are kept for drawing but do not rotate children.
#include <string>
#include <vector>

#include "platform/engine/Vector.h"

namespace platform {

class GameObject;

class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(owner) {}

  GameObject& gameObject() const { return owner_; }
  Transform* parent() const { return parent_; }
  const std::vector<Transform*>& children() const { return children_; }
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int i) const;
  // The live child with that name, or null; `path` may name nested children "a/b/c".
  Transform* Find(const std::string& path) const;

  // Re-parents, keeping the world position when `keepWorld` is set. Null makes it a root.
  void SetParent(Transform* parent, bool keepWorld = true);

  Vec3 localPosition{};
  Vec3 localEulerAngles{};
  Vec3 localScale{1, 1, 1};

  Vec3 position() const;  // world
  void SetPosition(Vec3 world);
  Vec3 lossyScale() const;
  Vec3 TransformPoint(Vec3 local) const;
  Vec3 InverseTransformPoint(Vec3 world) const;

 private:
  friend class GameObject;
  friend class Engine;
  GameObject& owner_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
};

}  // namespace platform

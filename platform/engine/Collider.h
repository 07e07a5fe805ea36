#pragma once
// Shapes that ray casts can meet, placed on a scene object and sized in world units: the
// object's scale does not grow them, so a marker rescaled every frame keeps the reach its
// scene gave it. Boxes stay aligned with the world axes, as the transforms do not rotate.
#include <optional>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Physics.h"

namespace platform {

class Collider : public Component {
 public:
  // The collider's object's name and tag, as a hit reports them.
  const std::string& name() const;
  const std::string& tag() const;
  bool CompareTag(const std::string& tag) const;

  // The distance along the unit-length `direction` at which the ray enters the shape (0 when
  // it starts inside), or nothing.
  virtual std::optional<float> Intersect(Vec3 origin, Vec3 direction) const = 0;
};

class BoxCollider : public Collider {
 public:
  Vec3 center{};  // offset from the object's world position
  Vec3 size{1, 1, 1};

  std::optional<float> Intersect(Vec3 origin, Vec3 direction) const override;
};

class SphereCollider : public Collider {
 public:
  Vec3 center{};  // offset from the object's world position
  float radius = 0.5f;

  std::optional<float> Intersect(Vec3 origin, Vec3 direction) const override;
};

}  // namespace platform

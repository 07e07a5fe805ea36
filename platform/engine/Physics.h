#pragma once
// Ray casts against the colliders of the current engine: which collider a ray from a camera
// through a screen point meets first. Colliders answer in world units; only colliders that are
// enabled on objects active in the hierarchy take part.
#include <limits>

#include "platform/engine/Vector.h"

namespace platform {

class Collider;

// A half-line: `direction` need not be of unit length; casts use it normalised.
struct Ray {
  Vec3 origin{};
  Vec3 direction{0, 0, 1};

  Vec3 GetPoint(float distance) const;
};

struct RaycastHit {
  Collider* collider = nullptr;  // valid for the frame of the cast
  Vec3 point{};
  float distance = 0;  // from the ray's origin, in world units
};

class Physics {
 public:
  // The nearest collider the ray meets within `maxDistance`; false (and `hit` untouched) when
  // none does, when the ray has no direction or when there is no engine.
  static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = std::numeric_limits<float>::infinity());
};

}  // namespace platform

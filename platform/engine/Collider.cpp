/*
 * Finds the nearest collider that a ray meets. Physics::Raycast brings the direction to unit
 * length once and asks each enabled collider it finds for an entry distance; the Intersect methods
 * rely on that length, and their answers compare directly as world distances.
 */
#include "platform/engine/Collider.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/engine/Engine.h"

namespace platform {

namespace {
float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
}  // namespace

// Measures in world units whatever the direction's length: direction (0, 0, 2) at distance 3 moves
// 3 along z.
Vec3 Ray::GetPoint(float distance) const {
  const float length = direction.Length();
  return length > 0 ? origin + direction * (distance / length) : origin;
}

const std::string& Collider::name() const { return gameObject().name(); }
const std::string& Collider::tag() const { return gameObject().tag(); }
bool Collider::CompareTag(const std::string& tag) const { return gameObject().CompareTag(tag); }

std::optional<float> BoxCollider::Intersect(Vec3 origin, Vec3 direction) const {
  const Vec3 middle = transform().position() + center;
  const float o[3] = {origin.x - middle.x, origin.y - middle.y, origin.z - middle.z};
  const float d[3] = {direction.x, direction.y, direction.z};
  const float half[3] = {std::abs(size.x) / 2, std::abs(size.y) / 2, std::abs(size.z) / 2};
  // Slabs: the ray is inside the box between the latest entry and the earliest exit.
  float enter = 0;
  float exit = std::numeric_limits<float>::infinity();
  for (int axis = 0; axis < 3; ++axis) {
    // A ray parallel to these two faces cannot be divided by d. It misses unless it starts between
    // them, and then this axis sets no limit.
    if (d[axis] == 0) {
      if (o[axis] < -half[axis] || o[axis] > half[axis]) return std::nullopt;
      continue;
    }
    float t0 = (-half[axis] - o[axis]) / d[axis];
    float t1 = (half[axis] - o[axis]) / d[axis];
    // Going the negative way the ray meets the upper face first: o = 5, d = -1, half = 1 gives 6
    // and 4, swapped to enter at 4 and leave at 6.
    if (t0 > t1) std::swap(t0, t1);
    enter = std::max(enter, t0);
    exit = std::min(exit, t1);
    // As enter starts at 0, a box wholly behind the origin, whose exit is negative, is dropped
    // here too.
    if (enter > exit) return std::nullopt;
  }
  return enter;
}

std::optional<float> SphereCollider::Intersect(Vec3 origin, Vec3 direction) const {
  const Vec3 toCentre = transform().position() + center - origin;
  const float r = std::abs(radius);
  const float along = Dot(toCentre, direction);
  // Pythagoras, which needs the unit direction: a centre 5 ahead and 3 aside gives 34 - 25 = 9.
  // With radius 5 the half chord is then 4 and the ray enters at 1.
  const float squaredMiss = Dot(toCentre, toCentre) - along * along;
  if (squaredMiss > r * r) return std::nullopt;
  const float halfChord = std::sqrt(r * r - squaredMiss);
  const float enter = along - halfChord;
  if (enter >= 0) return enter;
  // Starting inside the sphere meets it at once; a sphere wholly behind is missed.
  return along + halfChord >= 0 ? std::optional<float>(0.0f) : std::nullopt;
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) {
  if (!Engine::HasCurrent()) return false;
  const float length = ray.direction.Length();
  if (!(length > 0) || !std::isfinite(length)) return false;
  const Vec3 direction = ray.direction * (1 / length);
  Collider* nearest = nullptr;
  float nearestDistance = 0;
  for (Collider* collider : Engine::Current().FindObjectsOfType<Collider>()) {
    if (!collider->enabled()) continue;
    const auto distance = collider->Intersect(ray.origin, direction);
    // The strict comparison keeps the first collider found when two are equally far.
    if (distance && *distance <= maxDistance && (!nearest || *distance < nearestDistance)) {
      nearest = collider;
      nearestDistance = *distance;
    }
  }
  if (!nearest) return false;
  hit.collider = nearest;
  hit.distance = nearestDistance;
  hit.point = ray.origin + direction * nearestDistance;
  return true;
}

}  // namespace platform

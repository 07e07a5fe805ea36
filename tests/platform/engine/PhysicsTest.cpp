// Ray casts against box and sphere colliders and the camera's ray through a screen point:
// the nearest shape wins, the reach is inclusive, inactive and disabled shapes are not met,
// and a ray through a pixel passes through what the camera shows there.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/Camera.h"
#include "platform/engine/Collider.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"

using namespace platform;

namespace {

constexpr float kTolerance = 1e-3f;

class PhysicsTest : public ::testing::Test {
 protected:
  PhysicsTest() { Input::Reset(); }
  ~PhysicsTest() override { Input::Reset(); }

  SphereCollider* Sphere(const std::string& name, Vec3 at, float radius) {
    GameObject* o = engine.CreateGameObject(name);
    o->transform().localPosition = at;
    auto* c = o->AddComponent<SphereCollider>();
    c->radius = radius;
    return c;
  }
  BoxCollider* Box(const std::string& name, Vec3 at, Vec3 size) {
    GameObject* o = engine.CreateGameObject(name);
    o->transform().localPosition = at;
    auto* c = o->AddComponent<BoxCollider>();
    c->size = size;
    return c;
  }
  // The name of what a ray meets, or "" for nothing.
  static std::string Hit(const Ray& ray, float reach, float* distance = nullptr) {
    RaycastHit hit;
    if (!Physics::Raycast(ray, hit, reach)) return "";
    if (distance) *distance = hit.distance;
    return hit.collider->name();
  }

  Engine engine;
};

TEST_F(PhysicsTest, TheNearestShapeAlongTheRayIsHitWithinTheReach) {
  Sphere("FarSphere", {0, 0, 50}, 2);
  Box("NearBox", {0, 0, 20}, {4, 4, 4});
  Sphere("Aside", {30, 0, 10}, 2);
  struct Case {
    Ray ray;
    float reach;
    const char* hit;
    float distance;
  };
  const Case cases[] = {
      {{{0, 0, 0}, {0, 0, 1}}, 500, "NearBox", 18},
      {{{0, 0, 0}, {0, 0, 7}}, 500, "NearBox", 18},  // the direction's length does not matter
      {{{0, 0, 0}, {0, 0, 1}}, 18, "NearBox", 18},   // the reach is inclusive
      {{{0, 0, 0}, {0, 0, 1}}, 17.9f, "", 0},
      {{{0, 0, 30}, {0, 0, 1}}, 500, "FarSphere", 18},  // starting past the box
      {{{0, 0, 30}, {0, 0, -1}}, 500, "NearBox", 8},    // looking back at it
      {{{0, 0, 20}, {1, 0, 0}}, 500, "NearBox", 0},     // from inside the box
      {{{0, 0, 0}, {3, 0, 1}}, 500, "Aside", 29.6228f},
      {{{0, 10, 0}, {0, 0, 1}}, 500, "", 0},  // passes over everything
      {{{0, 0, 0}, {0, 0, 0}}, 500, "", 0},   // no direction
  };
  for (const Case& c : cases) {
    float distance = -1;
    EXPECT_EQ(Hit(c.ray, c.reach, &distance), c.hit) << c.ray.direction.x << "," << c.ray.direction.z;
    if (*c.hit) {
      EXPECT_NEAR(distance, c.distance, kTolerance) << c.hit;
    }
  }
}

TEST_F(PhysicsTest, InactiveAndDisabledShapesAreNotMetAndTheHitNamesTheTag) {
  SphereCollider* near = Sphere("Near", {0, 0, 10}, 1);
  Sphere("Far", {0, 0, 40}, 1)->gameObject().SetTag("PlaceMarker");
  const Ray ahead{{0, 0, 0}, {0, 0, 1}};
  EXPECT_EQ(Hit(ahead, 500), "Near");

  near->SetEnabled(false);
  EXPECT_EQ(Hit(ahead, 500), "Far");
  near->SetEnabled(true);
  near->gameObject().SetActive(false);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(ahead, hit, 500));
  EXPECT_TRUE(hit.collider->CompareTag("PlaceMarker"));
  EXPECT_NEAR(hit.point.z, 39, kTolerance);

  // Colliders keep their world size whatever the object's scale.
  near->gameObject().SetActive(true);
  near->transform().localScale = {100, 100, 100};
  EXPECT_EQ(Hit({{0, 5, 0}, {0, 0, 1}}, 500), "");
}

TEST_F(PhysicsTest, TheRayThroughAPixelPassesThroughWhatTheCameraShowsThere) {
  Input::SetScreenSize(1000, 500);
  GameObject* eye = engine.CreateGameObject("Camera");
  eye->SetTag(Camera::kMainCameraTag);
  eye->transform().localPosition = {10, 2, -5};
  auto* camera = eye->AddComponent<Camera>();
  camera->fieldOfView = 90;
  ASSERT_EQ(Camera::main(), camera);

  struct Case {
    Vec3 euler;    // the camera's turn
    Vec3 screen;   // pixel from the bottom left
    Vec3 through;  // the direction the ray must take
  };
  const Case cases[] = {
      {{0, 0, 0}, {500, 250, 0}, {0, 0, 1}},     // the centre looks ahead
      {{0, 0, 0}, {500, 500, 0}, {0, 1, 1}},     // the top edge: half the 90 degree view up
      {{0, 0, 0}, {1000, 250, 0}, {2, 0, 1}},    // the right edge: twice as wide as tall
      {{0, 0, 0}, {0, 0, 0}, {-2, -1, 1}},       // the bottom left corner
      {{0, 90, 0}, {500, 250, 0}, {1, 0, 0}},    // turned east
      {{0, 90, 0}, {1000, 250, 0}, {1, 0, -2}},  // turned east, its right is south
      {{90, 0, 0}, {500, 250, 0}, {0, -1, 0}},   // looking down
  };
  for (const Case& c : cases) {
    eye->transform().localEulerAngles = c.euler;
    const Ray ray = camera->ScreenPointToRay(c.screen);
    const float length = c.through.Length();
    EXPECT_NEAR(ray.direction.x, c.through.x / length, kTolerance) << c.screen.x << "," << c.screen.y;
    EXPECT_NEAR(ray.direction.y, c.through.y / length, kTolerance) << c.screen.x << "," << c.screen.y;
    EXPECT_NEAR(ray.direction.z, c.through.z / length, kTolerance) << c.screen.x << "," << c.screen.y;
    // The ray starts on the near plane, in front of the camera.
    const Vec3 offset = ray.origin - eye->transform().position();
    const Vec3 f = camera->forward();
    EXPECT_NEAR(offset.x * f.x + offset.y * f.y + offset.z * f.z, camera->nearClipPlane, kTolerance);
  }

  // A collider shown at a pixel is hit by the ray through it, and not by a ray beside it.
  eye->transform().localEulerAngles = {};
  Sphere("Shown", {10 + 20, 2 + 10, -5 + 10}, 0.5f);  // two screen-halves right, one up, at depth 10
  EXPECT_EQ(Hit(camera->ScreenPointToRay({1000, 500, 0}), 500), "Shown");
  EXPECT_EQ(Hit(camera->ScreenPointToRay({900, 500, 0}), 500), "");
}

}  // namespace

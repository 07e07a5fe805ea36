#include "scene/CameraViewScreen.h"

#include "app/checkin/ARPrefeb.h"
#include "app/checkin/BlinkLight.h"
#include "app/checkin/CreatCollectibles.h"
#include "app/checkin/DragToTurn.h"
#include "app/checkin/LocationARManager.h"
#include "app/map/PositionWithLocationProvider.h"
#include "app/map/SpawnOnMap.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Collider.h"
#include "platform/engine/Halo.h"
#include "platform/engine/SpriteRenderer.h"
#include "platform/map/LocationProvider.h"
#include "platform/map/MapComponent.h"
#include "platform/nav/Navigation.h"
#include "platform/scanner/CameraPicture.h"

namespace scene {

namespace theme = platform::render::theme;

namespace {
// At zoom 16 one world unit is about 5.5 m here, so the 100 m the backend searches lie
// within 20 units; the eye stands a person's height over the ground.
constexpr double kViewZoom = 16;
constexpr float kEyeHeight = 0.3f;
// A collectible stands about two metres tall, so that one a few steps away fits the view.
constexpr float kCollectibleScale = 0.4f;
constexpr float kTapRadius = 0.6f;   // world units around a collectible that a tap meets: a little more than it
constexpr float kGlowRadius = 0.6f;  // a soft light just around the collectible

// A collectible: its picture, collect animation (off until collected), the shape a tap
// meets, and a blinking glow.
platform::Template CollectibleTemplate(Engine& e) {
  return [&e](Transform* parent) {
    GameObject* item = e.CreateGameObject("Collectible", parent);
    item->SetTag(names::tag::kPlaceMarker);
    auto* collectible = item->AddComponent<app::ARPrefeb>();
    collectible->_spriteRenderer = item->AddComponent<platform::SpriteRenderer>();
    auto* animator = item->AddComponent<platform::Animator>();
    animator->SetEnabled(false);
    collectible->_animator = animator;
    item->AddComponent<platform::SphereCollider>()->radius = kTapRadius;
    GameObject* light = e.CreateGameObject("Light", &item->transform());
    light->AddComponent<platform::Halo>()->size = kGlowRadius;
    light->AddComponent<app::BlinkLight>();
    return item;
  };
}
}  // namespace

CameraViewScreen BuildCameraViewScreen(Engine& e, Transform* screens, Transform* world, GameObject* userMarker) {
  CameraViewScreen s;

  // The view's map, centred on the user at every fix so that the collectibles stand at their
  // bearing and distance from the map's centre, where the view's camera is.
  GameObject* mapObject = e.CreateGameObject("CameraViewMap", world);
  auto* map = mapObject->AddComponent<platform::map::MapComponent>();
  map->initialZoom = kViewZoom;
  if (GameObject* device = e.Find(std::string(world->gameObject().name()) + "/DeviceLocation")) {
    if (auto* provider = device->GetComponent<platform::map::LocationProvider>())
      provider->OnLocationUpdated.AddListener(
          [weak = platform::Weak<platform::map::MapComponent>(map)](const platform::map::Location& location) {
            if (auto* m = weak.Get()) m->UpdateMap(location.LatitudeLongitude);
          });
  }

  s.world = e.CreateGameObject("CameraViewWorld");
  s.world->SetActive(false);
  GameObject* camera = e.CreateGameObject("CameraViewCamera", &s.world->transform());
  camera->SetTag(names::tag::kMainCamera);
  camera->transform().localPosition = {0, kEyeHeight, 0};
  camera->AddComponent<platform::Camera>()->fieldOfView = 60;
  // The view faces the device's compass heading; where there is none (a desktop), a sideways
  // drag turns it to what lies beside or behind.
  auto* turn = camera->AddComponent<app::DragToTurn>();
  auto* spawner = e.CreateGameObject("Collectibles", &s.world->transform())->AddComponent<app::SpawnOnMap>();
  spawner->_map = map;
  spawner->_spawnScale = kCollectibleScale;
  spawner->_markerTemplate = CollectibleTemplate(e);

  s.screen = MakeNode(e, screens, names::screen::kCameraView);
  s.screen->SetActive(false);
  turn->_screen = s.screen;
  Transform* v = &s.screen->transform();
  s.cameraPicture = MakeImage(e, v, "CameraPicture");
  // The device camera behind the collectibles, open only while the view shows.
  auto* feed = s.cameraPicture->gameObject().AddComponent<platform::scanner::CameraPicture>();
  feed->picture = s.cameraPicture;
  PlaceFill(*s.screen);
  // Over the camera picture: back at the top left, and at the bottom a sheet with the
  // position and the last tapped collectible's name.
  GameObject* sheet = MakeNode(e, v, "Sheet");
  sheet->AddComponent<platform::ui::Image>()->color = theme::ToColor(theme::kSurface);
  PlaceFromBottom(*sheet, 0, 0, theme::kCanvasWidth, 136);
  feed->message = MakeText(e, v, "CameraMessage", "");
  feed->message->fontSize = theme::kCaption;
  PlaceRow(feed->message.Get(), 96, 24);
  s.screen->AddComponent<app::LocationARManager>()->_map = map;
  auto* controller = s.screen->AddComponent<app::CreatCollectibles>();
  controller->_text = MakeText(e, v, "PositionLabel", "");
  controller->_text->fontSize = theme::kCaption;
  controller->_text->color = theme::ToColor(theme::kMuted);
  PlaceFromBottom(controller->_text.Get(), theme::kMargin, 80, theme::kCanvasWidth - 2 * theme::kMargin, 24);
  controller->_status = MakeText(e, v, "Status", "");
  controller->_status->fontSize = theme::kLabel;
  PlaceFromBottom(controller->_status.Get(), theme::kMargin, 104, theme::kCanvasWidth - 2 * theme::kMargin, 24);
  controller->_ObjectName = MakeText(e, v, "ObjectName", "");
  controller->_ObjectName->fontSize = theme::kHeading;
  PlaceFromBottom(controller->_ObjectName.Get(), theme::kMargin, theme::kEdgeClear + 8,
                  theme::kCanvasWidth - 2 * theme::kMargin, 40);
  controller->_spawnOnMap = spawner;
  controller->_posWithLocationProvider = userMarker->GetComponent<app::PositionWithLocationProvider>();
  platform::ui::Button* back = MakeSecondaryButton(e, v, "BackButton", "Back");
  PlaceFromTop(back, theme::kMargin, theme::kEdgeClear, 96, theme::kTouch);
  back->onClick.AddListener([] { platform::nav::Navigation::Send(names::event::kCloseLocationAR); });
  return s;
}

}  // namespace scene

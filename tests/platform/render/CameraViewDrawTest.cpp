// The camera view as the renderer draws it: the scene's sprites through the main camera at
// their projected place and at a size that shrinks with distance, a glow behind a sprite while
// its halo is on, and the pointer-over-UI answer from the laid-out elements.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <utility>

#include "platform/engine/Camera.h"
#include "platform/engine/EventSystem.h"
#include "platform/engine/Halo.h"
#include "platform/engine/Input.h"
#include "platform/engine/SpriteRenderer.h"
#include "tests/platform/render/RenderFixture.h"

namespace rendertest {
namespace {

using platform::Vec3;

bool Red(Pixel p) { return p.r > 200 && p.g < 60 && p.b < 60; }
bool Lit(Pixel p) { return p.Sum() > 150 && !Red(p); }

class CameraViewTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    platform::Input::Reset();
    platform::Input::SetScreenSize(renderer.width(), renderer.height());
    cameraScreen = Screen("LocationAR");
    view->cameraScreen = &cameraScreen->gameObject();
    GameObject* eye = engine.CreateGameObject("Main Camera");
    eye->SetTag(platform::Camera::kMainCameraTag);
    eye->AddComponent<platform::Camera>()->fieldOfView = 60;
    auto texture = std::make_shared<platform::Texture>();
    texture->width = texture->height = 10;
    texture->rgba.assign(10 * 10 * 4, 0);
    for (std::size_t i = 0; i < texture->rgba.size(); i += 4) {
      texture->rgba[i] = 255;
      texture->rgba[i + 3] = 255;
    }
    red = platform::Sprite::Create(texture, {0, 0, 10, 10}, {0.5f, 0.5f}, 10);  // one unit square
  }
  void TearDown() override { platform::Input::Reset(); }

  GameObject* Coin(const std::string& name, Vec3 at, float scale) {
    GameObject* o = engine.CreateGameObject(name);
    o->transform().localPosition = at;
    o->transform().localScale = {scale, scale, scale};
    o->AddComponent<platform::SpriteRenderer>()->sprite = red;
    return o;
  }
  // The red pixels' bounding box.
  PixelRect RedBox() const {
    int x0 = renderer.width(), y0 = renderer.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < renderer.height(); ++y)
      for (int x = 0; x < renderer.width(); ++x)
        if (Red(At(x, y))) {
          x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
    return x1 < 0 ? PixelRect{} : PixelRect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
  }

  Transform* cameraScreen = nullptr;
  platform::SpritePtr red;
};

TEST_F(CameraViewTest, SpritesStandWhereTheCameraSeesThemAndShrinkWithDistance) {
  GameObject* coin = Coin("Coin", {0, 0, 10}, 2);
  Draw();
  const PixelRect near = RedBox();
  ASSERT_GT(near.width, 0);
  // Straight ahead: the middle of the picture; 2 units at depth 10 with a 60 degree view.
  const double expected = 2 / (2 * 10 * std::tan(std::numbers::pi / 6)) * renderer.height();
  EXPECT_NEAR(near.x + near.width / 2.0, renderer.width() / 2.0, 2);
  EXPECT_NEAR(near.y + near.height / 2.0, renderer.height() / 2.0, 2);
  EXPECT_NEAR(near.height, expected, 2);

  coin->transform().localPosition = {0, 0, 20};
  Draw();
  EXPECT_NEAR(RedBox().height, expected / 2, 2);

  // Up and to the right of the axis, it is drawn up and right; behind the camera, not at all.
  coin->transform().localPosition = {3, 3, 20};
  Draw();
  const PixelRect aside = RedBox();
  EXPECT_GT(aside.x, renderer.width() / 2);
  EXPECT_LT(aside.y + aside.height, renderer.height() / 2);
  coin->transform().localPosition = {0, 0, -10};
  Draw();
  EXPECT_EQ(RedBox().width, 0);

  // Hiding the camera screen ends the camera view.
  coin->transform().localPosition = {0, 0, 10};
  cameraScreen->gameObject().SetActive(false);
  Draw();
  EXPECT_EQ(RedBox().width, 0);
}

// The camera's picture fills the view at its own shape, cut where the screen is narrower than
// the frame: a square mark in the middle of a landscape camera frame stays square on a 9:16
// screen and on a phone's 1:2 one, and no part of the view is left without picture.
TEST_F(CameraViewTest, TheCameraPictureFillsTheViewWithoutStretching) {
  constexpr int kWide = 480, kHigh = 360, kMark = 90;
  auto frame = std::make_shared<platform::Texture>();
  frame->width = kWide;
  frame->height = kHigh;
  frame->rgba.assign(static_cast<std::size_t>(kWide * kHigh * 4), 255);
  for (int y = 0; y < kHigh; ++y)
    for (int x = 0; x < kWide; ++x) {
      const bool mark = std::abs(2 * x + 1 - kWide) < kMark && std::abs(2 * y + 1 - kHigh) < kMark;
      Uint8* p = &frame->rgba[static_cast<std::size_t>((y * kWide + x) * 4)];
      p[0] = 0;
      p[1] = mark ? 255 : 0;  // green mark on blue
      p[2] = mark ? 0 : 255;
    }
  platform::ui::Image* picture = scene::MakeImage(engine, cameraScreen, "CameraPicture");
  picture->sprite = platform::Sprite::Whole(frame);
  view->cameraPicture = picture;
  engine.Tick(1.0 / 30);
  for (const auto& [width, height] : {std::pair{540, 960}, std::pair{360, 720}, std::pair{720, 1440}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    Renderer shown(width, height);
    SDL_Surface* s = shown.Render(engine);
    ASSERT_NE(s, nullptr);
    int x0 = width, y0 = height, x1 = -1, y1 = -1, other = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        Uint32 value;
        std::memcpy(&value, static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4, 4);
        Uint8 r, g, b;
        SDL_GetRGB(value, s->format, &r, &g, &b);
        if (g > 200 && b < 60) {
          x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        } else if (!(b > 200 && g < 60)) {
          ++other;
        }
      }
    EXPECT_EQ(other, 0) << "pixels that are neither the picture's blue nor its mark";
    ASSERT_GE(x1, 0) << "the mark is not drawn";
    const int markWidth = x1 - x0 + 1, markHeight = y1 - y0 + 1;
    EXPECT_NEAR(markWidth, markHeight, 3) << "the square mark is drawn " << markWidth << "x" << markHeight;
    // The frame's height spans the view's, the mark in its middle.
    EXPECT_NEAR(markHeight, height * kMark / kHigh, 3);
    EXPECT_NEAR(x0 + markWidth / 2, width / 2, 3);
    EXPECT_NEAR(y0 + markHeight / 2, height / 2, 3);
  }
}

TEST_F(CameraViewTest, AGlowShowsBehindTheSpriteWhileItsHaloIsOn) {
  GameObject* coin = Coin("Coin", {0, 0, 10}, 1);
  GameObject* light = engine.CreateGameObject("Light", &coin->transform());
  auto* halo = light->AddComponent<platform::Halo>();
  halo->size = 2;
  halo->color = {1, 1, 1, 1};
  const int cx = renderer.width() / 2, cy = renderer.height() / 2;
  const int ring =
      static_cast<int>(1.0 / (2 * 10 * std::tan(std::numbers::pi / 6)) * renderer.height());  // a unit away
  const PixelRect aroundSprite{cx + ring, cy - 4, 8, 8};
  Draw();
  EXPECT_GT(Count(aroundSprite, Lit), 40);
  halo->SetEnabled(false);
  Draw();
  EXPECT_EQ(Count(aroundSprite, Lit), 0);
}

TEST_F(CameraViewTest, ThePointerIsOverUiOnlyOnInteractiveElementsOrAnOpenPopup) {
  scene::MakeText(engine, cameraScreen, "Label", "latitude 1longtude 2");
  platform::ui::Button* back = scene::MakeButton(engine, cameraScreen, "Back", "Back");
  platform::nav::Popup* popup = scene::MakePopup(engine, popups, "InternetPopup");
  Draw();
  const PixelRect button = RowOf(&back->gameObject())->box;
  const PixelRect label = RowOf(engine.Find("Canvas/Screens/LocationAR/Label"))->box;
  // The input layer counts from the bottom left.
  const auto over = [&](int x, int y) {
    return platform::EventSystem::IsPointerOver({static_cast<float>(x), static_cast<float>(renderer.height() - 1 - y)});
  };
  EXPECT_TRUE(over(button.x + 5, button.y + 5));
  EXPECT_FALSE(over(label.x + 5, label.y + 5));
  EXPECT_FALSE(over(renderer.width() / 2, renderer.height() - 20));
  popup->Show();
  Draw();
  EXPECT_TRUE(over(renderer.width() / 2, renderer.height() - 20)) << "the overlay covers the view";
}

}  // namespace
}  // namespace rendertest

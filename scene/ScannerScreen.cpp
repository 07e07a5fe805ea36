#include "scene/ScannerScreen.h"

#include "app/checkin/ContinuousDemo.h"

namespace scene {

namespace {
namespace theme = platform::render::theme;
constexpr float kPictureSide = 800;  // the controller sizes the picture so once the camera is up
constexpr float kFinder = 320;       // the square the codes are read in
constexpr float kFinderEdge = 3;
// Room for the codes read in caption type, one a line: the list is emptied once it holds some
// 250 characters, about eight codes, which all show.
constexpr float kSheetHeight = 248;

// A box of one colour placed centred-relative: `x`, `y` from the parent's centre (y up).
void CentredBox(Engine& e, Transform* parent, const char* name, platform::Color colour, platform::Vec2 at,
                platform::Vec2 size) {
  platform::ui::Image* box = MakeImage(e, parent, name);
  box->color = colour;
  Place(box->gameObject(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, at, size);
}

// A box of one colour from the parent's edges, `from` to `to` (anchors), moved by the offsets
// in units: it reaches the edges whatever the screen's length.
void EdgeBox(Engine& e, Transform* parent, const char* name, platform::Color colour, platform::Vec2 from,
             platform::Vec2 to, platform::Vec2 offsetMin, platform::Vec2 offsetMax) {
  platform::ui::Image* box = MakeImage(e, parent, name);
  box->color = colour;
  platform::ui::RectTransform* rt = Place(box->gameObject(), from, to, {0.5f, 0.5f}, {}, {});
  rt->SetOffsetMin(offsetMin);
  rt->SetOffsetMax(offsetMax);
}

// The surroundings of the finder dimmed to the screen's edges, and its square outlined in the
// primary colour.
void Viewfinder(Engine& e, Transform* s) {
  GameObject* finder = MakeNode(e, s, "Viewfinder");
  PlaceFill(*finder);
  Transform* f = &finder->transform();
  const platform::Color dim{0, 0, 0, 0.55f};
  const float half = kFinder / 2;
  const float w = theme::kCanvasWidth;
  EdgeBox(e, f, "DimTop", dim, {0, 0.5f}, {1, 1}, {0, half}, {0, 0});
  EdgeBox(e, f, "DimBottom", dim, {0, 0}, {1, 0.5f}, {0, 0}, {0, -half});
  CentredBox(e, f, "DimLeft", dim, {-half - (w / 2 - half) / 2, 0}, {w / 2 - half, kFinder});
  CentredBox(e, f, "DimRight", dim, {half + (w / 2 - half) / 2, 0}, {w / 2 - half, kFinder});
  const platform::Color edge = theme::ToColor(theme::kPrimary);
  CentredBox(e, f, "EdgeTop", edge, {0, half - kFinderEdge / 2}, {kFinder, kFinderEdge});
  CentredBox(e, f, "EdgeBottom", edge, {0, -half + kFinderEdge / 2}, {kFinder, kFinderEdge});
  CentredBox(e, f, "EdgeLeft", edge, {-half + kFinderEdge / 2, 0}, {kFinderEdge, kFinder});
  CentredBox(e, f, "EdgeRight", edge, {half - kFinderEdge / 2, 0}, {kFinderEdge, kFinder});
}
}  // namespace

GameObject* BuildScannerScreen(Engine& e, Transform* screens) {
  GameObject* screen = MakeNode(e, screens, names::screen::kScanner);
  screen->SetActive(false);
  PlaceFill(*screen);
  Transform* s = &screen->transform();
  auto* demo = screen->AddComponent<app::ContinuousDemo>();
  // The camera picture behind everything, the finder over it, the codes read on a sheet at
  // the bottom and back at the top left.
  demo->Image = MakeImage(e, s, "CameraPicture");
  Place(demo->Image->gameObject(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {kPictureSide, kPictureSide});
  Viewfinder(e, s);
  GameObject* sheet = MakeNode(e, s, "Sheet");
  sheet->AddComponent<platform::ui::Image>()->color = theme::ToColor(theme::kSurface);
  PlaceFromBottom(*sheet, 0, 0, theme::kCanvasWidth, kSheetHeight);
  demo->CameraMessage = MakeText(e, s, "CameraMessage", "");
  demo->CameraMessage->fontSize = theme::kCaption;
  demo->CameraMessage->color = theme::ToColor(theme::kMuted);
  PlaceFromBottom(demo->CameraMessage.Get(), theme::kMargin, kSheetHeight - 48, theme::kCanvasWidth - 48, 24);
  demo->TextHeader = MakeText(e, s, "Codes", "");
  demo->TextHeader->fontSize = theme::kCaption;
  PlaceFromBottom(demo->TextHeader.Get(), theme::kMargin, theme::kEdgeClear, theme::kCanvasWidth - 48,
                  kSheetHeight - 48 - theme::kEdgeClear - theme::kGap);
  platform::ui::Button* back = MakeSecondaryButton(e, s, "Back", "Back");
  PlaceFromTop(back, theme::kMargin, theme::kEdgeClear, 96, theme::kTouch);
  OnClick(back, demo, [](app::ContinuousDemo& d) { d.ClickBack(); });
  return screen;
}

}  // namespace scene

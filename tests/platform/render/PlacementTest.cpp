// Elements placed by their RectTransform in the reference canvas, scaled into surfaces of
// several sizes; hit testing, popups and scroll views on the drawn rectangles.
#include <memory>
#include <string>
#include <vector>

#include "platform/nav/Popup.h"
#include "platform/render/Theme.h"
#include "platform/render/UiActions.h"
#include "platform/ui/ScrollRect.h"
#include "tests/platform/render/RenderFixture.h"

namespace platform::render {
// How gtest prints a rectangle that differs.
void PrintTo(PixelRect r, std::ostream* os) {
  *os << "{" << r.x << "," << r.y << " " << r.width << "x" << r.height << "}";
}
}  // namespace platform::render

namespace rendertest {
namespace {

using platform::Vec2;
using platform::render::ClickRow;
using platform::render::PopupPanel;
using platform::render::UiLayout;
using namespace platform::ui;

struct Placement {
  const char* what;
  Vec2 anchorMin, anchorMax, pivot, position, size;
  int surfaceWidth, surfaceHeight;
  PixelRect expected;  // surface pixels, origin at the top left
};

// The parent is a panel placed 40 units from the canvas's left and bottom, 400x600 units, so
// that each case also shows the parent's rectangle being the reference.
const Placement kPlacements[] = {
    {"centred in the parent",
     {0.5f, 0.5f},
     {0.5f, 0.5f},
     {0.5f, 0.5f},
     {0, 0},
     {100, 50},
     540,
     960,
     {190, 595, 100, 50}},
    {"top left corner, pivot at its top left",
     {0, 1},
     {0, 1},
     {0, 1},
     {10, -20},
     {80, 40},
     540,
     960,
     {50, 340, 80, 40}},
    {"bottom right corner, pivot at its bottom right",
     {1, 0},
     {1, 0},
     {1, 0},
     {-8, 8},
     {60, 30},
     540,
     960,
     {372, 882, 60, 30}},
    {"stretched across the top with margins",
     {0, 1},
     {1, 1},
     {0.5f, 1},
     {0, -24},
     {-48, 56},
     540,
     960,
     {64, 344, 352, 56}},
    {"stretched over the whole parent less 10",
     {0, 0},
     {1, 1},
     {0.5f, 0.5f},
     {0, 0},
     {-20, -20},
     540,
     960,
     {50, 330, 380, 580}},
    {"pivot off centre moves the box, not the anchor",
     {0.5f, 0.5f},
     {0.5f, 0.5f},
     {0.25f, 0.75f},
     {0, 0},
     {100, 40},
     540,
     960,
     {215, 610, 100, 40}},
    // Twice the reference size: every unit is two pixels.
    {"centred, at twice the size",
     {0.5f, 0.5f},
     {0.5f, 0.5f},
     {0.5f, 0.5f},
     {0, 0},
     {100, 50},
     1080,
     1920,
     {380, 1190, 200, 100}},
    {"stretched across the top, at twice the size",
     {0, 1},
     {1, 1},
     {0.5f, 1},
     {0, -24},
     {-48, 56},
     1080,
     1920,
     {128, 688, 704, 112}},
    // Wider than the canvas's shape: the height sets the scale, the sides are letterboxed.
    {"top left corner in a letterboxed wide window",
     {0, 1},
     {0, 1},
     {0, 1},
     {10, -20},
     {80, 40},
     1000,
     960,
     {280, 340, 80, 40}},
    // Taller than the canvas's shape: the width sets the scale (0.5) and the canvas grows to
    // the window's length (1200 units), so what is placed from the bottom sits at its bottom.
    {"bottom right corner in a tall window", {1, 0}, {1, 0}, {1, 0}, {-8, 8}, {60, 30}, 270, 600, {186, 561, 30, 15}},
};

TEST(Placement, AnchorsPivotAndOffsetsGivePixelRects) {
  for (const Placement& c : kPlacements) {
    SCOPED_TRACE(c.what);
    platform::Engine engine;
    GameObject* canvas = scene::MakeNode(engine, nullptr, "Canvas");
    GameObject* parent = scene::MakeNode(engine, &canvas->transform(), "Panel");
    scene::PlaceFromBottom(*parent, 40, 40, 400, 600);
    Button* button = scene::MakeButton(engine, &parent->transform(), "Button", "Go");
    scene::Place(button->gameObject(), c.anchorMin, c.anchorMax, c.pivot, c.position, c.size);
    UiLayout layout;
    layout.Build(*canvas, c.surfaceWidth, c.surfaceHeight);
    ASSERT_EQ(layout.rows().size(), 1u);
    EXPECT_EQ(layout.rows()[0].box, c.expected);
  }
}

TEST(Placement, OffsetsMoveOneCornerAndKeepTheOther) {
  RectTransform rt;
  rt.SetAnchors({0, 0}, {1, 1});
  rt.pivot = {0.25f, 0.75f};
  rt.SetSizeDelta({-20, -40});
  rt.SetAnchoredPosition({5, 7});
  const platform::Rect parent{0, 0, 200, 100};
  const platform::Rect before = rt.RectIn(parent);

  rt.SetOffsetMin({12, 16});
  platform::Rect after = rt.RectIn(parent);
  EXPECT_FLOAT_EQ(after.x, 12);
  EXPECT_FLOAT_EQ(after.y, 16);
  EXPECT_FLOAT_EQ(after.x + after.width, before.x + before.width) << "the upper right corner moved";
  EXPECT_FLOAT_EQ(after.y + after.height, before.y + before.height);

  rt.SetOffsetMax({-30, -4});
  after = rt.RectIn(parent);
  EXPECT_FLOAT_EQ(after.x, 12) << "the lower left corner moved";
  EXPECT_FLOAT_EQ(after.y, 16);
  EXPECT_FLOAT_EQ(after.x + after.width, 170);
  EXPECT_FLOAT_EQ(after.y + after.height, 96);
  EXPECT_FLOAT_EQ(rt.offsetMin().x, 12);
  EXPECT_FLOAT_EQ(rt.offsetMin().y, 16);
  EXPECT_FLOAT_EQ(rt.offsetMax().x, -30);
  EXPECT_FLOAT_EQ(rt.offsetMax().y, -4);
}

// An element left unplaced keeps the flow inside its placed parent: rows from the parent's
// top, spanning its width.
TEST_F(RenderTest, UnplacedElementsFlowInsideTheirPlacedParent) {
  Transform* screen = Screen("Login");
  GameObject* card = scene::MakeNode(engine, screen, "Card");
  scene::PlaceFromTop(*card, 100, 200, 300, 400);
  Button* first = scene::MakeButton(engine, &card->transform(), "First", "One");
  Button* second = scene::MakeButton(engine, &card->transform(), "Second", "Two");
  Draw();
  const UiRow* a = RowOf(&first->gameObject());
  const UiRow* b = RowOf(&second->gameObject());
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->box.x, 100);
  EXPECT_EQ(a->box.y, 200);
  EXPECT_EQ(a->box.width, 300);
  EXPECT_FALSE(a->placed);
  EXPECT_EQ(b->box.x, 100);
  EXPECT_EQ(b->box.y, a->box.y + a->box.height + UiLayout::kGap);
}

// A list item placed in a slot of the flow: its parts are placed inside the slot, and the
// flow goes on below it.
TEST_F(RenderTest, AListItemTakesASlotOfTheFlow) {
  Transform* screen = Screen("Results");
  GameObject* list = scene::MakeNode(engine, screen, "List");
  scene::PlaceFromTop(*list, 24, 100, 492, 600);
  Button* before = scene::MakeButton(engine, &list->transform(), "Before", "Before");
  GameObject* card = scene::MakeNode(engine, &list->transform(), "Card");
  scene::PlaceInFlow(*card, 88);
  Button* select = scene::MakeButton(engine, &card->transform(), "Select", "Select");
  scene::Place(select->gameObject(), {1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-12, 0}, {88, 48});
  Button* after = scene::MakeButton(engine, &list->transform(), "After", "After");
  Draw();
  const UiRow* b = RowOf(&before->gameObject());
  const UiRow* s = RowOf(&select->gameObject());
  const UiRow* a = RowOf(&after->gameObject());
  ASSERT_TRUE(b && s && a);
  const int slotTop = b->box.y + b->box.height + UiLayout::kGap;
  EXPECT_EQ(s->box, (PixelRect{24 + 492 - 12 - 88, slotTop + 20, 88, 48}));
  EXPECT_EQ(a->box.y, slotTop + 88 + UiLayout::kGap);
  EXPECT_EQ(a->box.x, 24);
}

// A placed sheet over the map holds the pointer (a drag there is not the map's), while a
// plain picture in the flow does not.
TEST_F(RenderTest, APlacedSheetCountsAsUnderThePointer) {
  Transform* screen = Screen("Map");
  Image* loose = scene::MakeImage(engine, screen, "Loose");
  GameObject* sheet = scene::MakeNode(engine, screen, "Sheet");
  sheet->AddComponent<Image>();
  scene::PlaceFromBottom(*sheet, 0, 0, 540, 200);
  Draw();
  const UiRow* looseRow = RowOf(&loose->gameObject());
  ASSERT_NE(looseRow, nullptr);
  const UiLayout& layout = renderer.layout();
  EXPECT_FALSE(layout.IsInteractiveAt(looseRow->box.x + 2, looseRow->box.y + 2));
  EXPECT_TRUE(layout.IsInteractiveAt(270, 960 - 100));
  EXPECT_FALSE(layout.IsInteractiveAt(270, 960 - 220));
}

// A click where a placed button is drawn, in a window of 1.5 times the canvas, runs its
// handler; a click beside it runs nothing.
TEST(PlacedClicks, AClickOnTheDrawnButtonRunsItsHandler) {
  platform::Engine engine;
  GameObject* canvas = scene::MakeNode(engine, nullptr, "Canvas");
  canvas->AddComponent<platform::render::SceneView>();
  Transform* screen = &scene::MakeNode(engine, &canvas->transform(), "Screen")->transform();
  Button* send = scene::MakeButton(engine, screen, "Send", "Send");
  scene::PlaceFromTop(send, 24, 500, 200, 56);
  Button* other = scene::MakeButton(engine, screen, "Other", "Other");
  scene::PlaceFromTop(other, 300, 500, 200, 56);
  std::vector<std::string> pressed;
  send->onClick.AddListener([&] { pressed.emplace_back("Send"); });
  other->onClick.AddListener([&] { pressed.emplace_back("Other"); });
  Renderer renderer(810, 1440);
  engine.Tick(1.0 / 30);
  renderer.Render(engine);

  const auto clickAt = [&](int x, int y) {
    if (const UiRow* row = renderer.layout().RowAt(x, y)) ClickRow(*row);
  };
  clickAt((24 + 100) * 3 / 2, (500 + 28) * 3 / 2);  // the middle of "Send", in pixels
  EXPECT_EQ(pressed, std::vector<std::string>{"Send"});
  clickAt((224 + 4) * 3 / 2, (500 + 28) * 3 / 2);  // between the two
  clickAt(30, (556 + 4) * 3 / 2);                  // just below "Send"
  EXPECT_EQ(pressed, std::vector<std::string>{"Send"});
  clickAt((300 + 199) * 3 / 2, (500 + 55) * 3 / 2);  // the lower right corner of "Other"
  EXPECT_EQ(pressed, (std::vector<std::string>{"Send", "Other"}));
}

TEST_F(RenderTest, PopupIsACentredCardOverADimmedScreen) {
  Transform* screen = Screen("Login");
  Button* behind = scene::MakeButton(engine, screen, "Behind", "Behind");
  scene::PlaceFromTop(behind, 24, 24, 492, 56);
  platform::nav::Popup* popup = scene::MakePopup(engine, popups, "InternetPopup");
  Draw();
  const Pixel plainGround = At(5, 950);
  const Pixel plainButton = At(200, 50);
  popup->SetLabels({"Please check your internet connection!"});
  popup->Show();
  Draw();

  ASSERT_EQ(renderer.layout().popups().size(), 1u);
  const PopupPanel& panel = renderer.layout().popups()[0];
  EXPECT_FALSE(panel.spinner);
  EXPECT_EQ(panel.box.width, 432) << "80 % of the canvas's width";
  EXPECT_EQ(panel.box.x, 54);
  EXPECT_LE(std::abs(panel.box.y + panel.box.height / 2 - 480), 1) << "not centred vertically";
  EXPECT_LT(At(5, 950).Sum(), plainGround.Sum()) << "the ground is not dimmed";
  EXPECT_LT(At(200, 50).Sum(), plainButton.Sum()) << "the screen's button is not dimmed";
  EXPECT_GT(At(panel.box.x + 6, panel.box.y + panel.box.height / 2).Sum(), plainGround.Sum());
  EXPECT_EQ(renderer.layout().RowAt(200, 50), nullptr) << "the dimmed button can still be hit";
}

// The same popup at twice the size is the same card, twice as large.
TEST(PopupPlacement, TheCardScalesWithTheWindow) {
  platform::Engine engine;
  GameObject* canvas = scene::MakeNode(engine, nullptr, "Canvas");
  canvas->AddComponent<platform::render::SceneView>();
  platform::nav::Popup* popup = scene::MakePopup(engine, &canvas->transform(), "Dialogue");
  popup->Show();
  engine.Tick(1.0 / 30);
  Renderer small(540, 960);
  Renderer large(1080, 1920);
  small.Render(engine);
  large.Render(engine);
  ASSERT_EQ(small.layout().popups().size(), 1u);
  ASSERT_EQ(large.layout().popups().size(), 1u);
  const PixelRect a = small.layout().popups()[0].box;
  const PixelRect b = large.layout().popups()[0].box;
  EXPECT_EQ(b.x, 2 * a.x);
  EXPECT_EQ(b.width, 2 * a.width);
  EXPECT_LE(std::abs(b.height - 2 * a.height), 2);
}

TEST_F(RenderTest, APopupWithNothingToShowIsASpinner) {
  Screen("Login");
  platform::nav::Popup* loading = scene::MakeSpinnerPopup(engine, popups, "LoadingPopup");
  Draw();
  const Pixel before = At(270, 480);
  loading->Show();
  Draw();
  ASSERT_EQ(renderer.layout().popups().size(), 1u);
  const PopupPanel& panel = renderer.layout().popups()[0];
  EXPECT_TRUE(panel.spinner);
  EXPECT_EQ(panel.box.width, panel.box.height);
  EXPECT_EQ(panel.box.x + panel.box.width / 2, 270);
  EXPECT_EQ(panel.box.y + panel.box.height / 2, 480);
  // The dots of the ring are in the primary colour.
  const int blue = Count(panel.box, [](Pixel p) { return p.b > p.r + 60 && p.b > 120; });
  EXPECT_GT(blue, 50) << "no spinner drawn";
  EXPECT_NE(At(270, 480), before);
}

// A placed scroll view shows only what fits in it; scrolled to its end, its last rows come
// into view and its first ones leave it, for drawing and for the pointer alike.
TEST_F(RenderTest, AScrollViewClipsAndScrollsItsContent) {
  Transform* screen = Screen("History");
  GameObject* list = scene::MakeNode(engine, screen, "List");
  scene::PlaceFromTop(*list, 24, 100, 492, 300);
  auto* scroll = list->AddComponent<ScrollRect>();
  auto* bar = scene::MakeNode(engine, screen, "Bar")->AddComponent<Scrollbar>();
  scroll->verticalScrollbar = bar;
  GameObject* content = scene::MakeNode(engine, &list->transform(), "Content");
  scroll->content = content->GetComponent<RectTransform>();
  std::vector<Button*> items;
  for (int i = 0; i < 12; ++i)
    items.push_back(scene::MakeButton(engine, &content->transform(), "Item" + std::to_string(i), "Item"));
  Draw();

  const UiRow* first = RowOf(&items.front()->gameObject());
  const UiRow* last = RowOf(&items.back()->gameObject());
  ASSERT_TRUE(first && last);
  EXPECT_EQ(first->box.y, 100);
  EXPECT_GT(last->box.y, 400) << "the content should run past the view";
  EXPECT_EQ(first->clip, (PixelRect{24, 100, 492, 300}));
  const int belowView = 420;
  EXPECT_EQ(renderer.layout().RowAt(200, belowView), nullptr) << "a row outside the view is hit";
  EXPECT_EQ(At(200, belowView), At(5, 950)) << "a row outside the view is drawn";

  bar->SetValue(0);
  Draw();
  first = RowOf(&items.front()->gameObject());
  last = RowOf(&items.back()->gameObject());
  ASSERT_TRUE(first && last);
  EXPECT_LT(first->box.y, 100);
  EXPECT_LE(last->box.y + last->box.height, 400);
  EXPECT_GE(last->box.y, 100);
  const UiRow* hit = renderer.layout().RowAt(200, last->box.y + last->box.height / 2);
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->object.Get(), &items.back()->gameObject());
}

}  // namespace
}  // namespace rendertest

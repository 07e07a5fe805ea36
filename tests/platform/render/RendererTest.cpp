/*
 * Draws small user interface scenes to a pixel surface and checks the result from two sides: the
 * colours of single points or counted areas, and the rows and popup panels of the renderer's
 * layout. Each test builds its elements under a screen, calls Draw, and only then reads pixels or
 * looks up rows, so a change to the scene needs another Draw before it can be judged. Clicks take
 * the same road as the picture: a point is resolved to a row by the layout, and ClickRow acts on
 * that row's element. Colours are mostly compared with a sample from a drawn frame rather than
 * with fixed theme values.
 */
#include <memory>

#include "platform/nav/Popup.h"
#include "platform/render/UiActions.h"
#include "tests/platform/render/RenderFixture.h"

namespace rendertest {
namespace {

using platform::Color;
using platform::render::ClickRow;
using platform::render::RowKind;
using namespace platform::ui;

constexpr int kFreeX = 5;  // left of every row (the margin)
// Together with kFreeX this is the point whose pixel stands for the bare background. A row or
// panel drawn over it would make the comparisons below meaningless.
constexpr int kFreeY = 950;

// Strict on green and blue, so only strong red counts: (200, 60, 60) passes, while a glyph edge
// blended to (200, 120, 120) does not.
bool Reddish(Pixel p) { return p.r > 150 && p.g < 80 && p.b < 80; }

TEST_F(RenderTest, HiddenScreenDrawsNothingUntilShown) {
  Transform* hidden = Screen("Profile", false);
  scene::MakeText(engine, hidden, "Greeting", "Hello");
  scene::MakeButton(engine, hidden, "Back", "Back");
  scene::MakeInput(engine, hidden, "Name", "First name");
  // A shown screen without elements adds no rows, so the empty layout below is asked of a frame
  // that does have an active screen.
  Screen("Empty");
  ASSERT_NE(Draw(), nullptr);

  EXPECT_TRUE(renderer.layout().rows().empty());
  const Pixel background = At(kFreeX, kFreeY);
  const PixelRect all{0, 0, renderer.width(), renderer.height()};
  EXPECT_EQ(Count(all, [&](Pixel p) { return p != background; }), 0) << "a hidden screen left marks";

  hidden->gameObject().SetActive(true);
  Draw();
  // One row each for the text, the button and the input; the button's caption and the input's
  // placeholder get none of their own.
  EXPECT_EQ(renderer.layout().rows().size(), 3u);
  EXPECT_GT(Count(all, [&](Pixel p) { return p != background; }), 1000);
}

TEST_F(RenderTest, ACanvasNotHandedToTheRendererIsNotDrawn) {
  Transform* login = Screen("Login");
  scene::MakeButton(engine, login, "LoginButton", "Log in");
  Draw();
  ASSERT_FALSE(renderer.layout().rows().empty());
  // Sampled while the view still exists, so the later frame must be filled with this same colour
  // and not merely be uniform.
  const Pixel background = At(kFreeX, kFreeY);

  engine.Destroy(view);
  Draw();
  EXPECT_TRUE(renderer.layout().rows().empty());
  const PixelRect all{0, 0, renderer.width(), renderer.height()};
  EXPECT_EQ(Count(all, [&](Pixel p) { return p != background; }), 0) << "drawn without a view";
}

TEST_F(RenderTest, ShownPopupDimsTheScreenAndItsPanelIsLighter) {
  Transform* login = Screen("Login");
  Button* behind = scene::MakeButton(engine, login, "LoginButton", "Log in");
  int pressedBehind = 0;
  behind->onClick.AddListener([&] { ++pressedBehind; });
  platform::nav::Popup* popup = scene::MakePopup(engine, popups, "InternetPopup");
  Draw();
  // Making the popup does not show it, so the samples that follow are of the undimmed screen.
  ASSERT_TRUE(renderer.layout().popups().empty());
  const Pixel plain = At(kFreeX, kFreeY);
  const UiRow* buttonRow = RowOf(&behind->gameObject());
  ASSERT_NE(buttonRow, nullptr);
  // Copied by value, because the same spot is sampled and hit-tested after the next Draw, and
  // buttonRow need not stay valid that long.
  const PixelRect buttonBox = buttonRow->box;
  const Pixel buttonPlain = At(buttonBox.x + 4, buttonBox.y + buttonBox.height / 2);

  popup->SetLabels({"No internet connection"});
  popup->Show();
  Draw();
  ASSERT_EQ(renderer.layout().popups().size(), 1u);
  const PixelRect panel = renderer.layout().popups()[0].box;
  const Pixel dimmed = At(kFreeX, kFreeY);
  const Pixel buttonDimmed = At(buttonBox.x + 4, buttonBox.y + buttonBox.height / 2);
  const Pixel inPanel = At(panel.x + 8, panel.y + panel.height / 2);
  EXPECT_LT(dimmed.Sum(), plain.Sum());
  EXPECT_LT(buttonDimmed.Sum(), buttonPlain.Sum()) << "the screen under the popup is not dimmed";
  // The margin of 60 demands a clear step from the dimmed screen; against the undimmed one any
  // gain in brightness is enough.
  EXPECT_GT(inPanel.Sum(), dimmed.Sum() + 60);
  EXPECT_GT(inPanel.Sum(), plain.Sum()) << "the panel must stand out from the undimmed screen too";
  EXPECT_LE(panel.y + panel.height, renderer.height()) << "panel off the surface";
  EXPECT_GT(panel.y, 0);

  // The overlay covers the screen: the button beneath cannot be hit, the popup's own can.
  EXPECT_EQ(renderer.layout().RowAt(buttonBox.x + 4, buttonBox.y + buttonBox.height / 2), nullptr);
  GameObject* ok = engine.Find("Canvas/Popups/InternetPopup/Panel/Ok");
  ASSERT_NE(ok, nullptr);
  const UiRow* okRow = RowOf(ok);
  ASSERT_NE(okRow, nullptr);
  EXPECT_TRUE(okRow->box.x >= panel.x && okRow->box.y >= panel.y &&
              okRow->box.y + okRow->box.height <= panel.y + panel.height);
  // Compares addresses: RowAt must answer the very row held by the layout, not an equal copy.
  ASSERT_EQ(renderer.layout().RowAt(okRow->box.x + 3, okRow->box.y + 3), okRow);
  ClickRow(*okRow);
  EXPECT_FALSE(popup->IsShown());
  Draw();
  EXPECT_TRUE(renderer.layout().popups().empty());
  // Exact equality with the first frame: closing the popup leaves no trace of the dimming.
  EXPECT_EQ(At(kFreeX, kFreeY), plain);
  EXPECT_EQ(pressedBehind, 0);
}

TEST_F(RenderTest, PlaceholderIsDrawnInItsOwnColour) {
  // Without a font no placeholder would be drawn, and the two checks for zero red pixels would
  // pass without proving anything.
  ASSERT_TRUE(renderer.HasFont()) << "DejaVu Sans (fonts-dejavu-core) is needed to draw text";
  Transform* login = Screen("Login");
  InputField* grey = scene::MakeInput(engine, login, "Email", "E-mail address");
  InputField* red = scene::MakeInput(engine, login, "Password", "Password required");
  red->placeholder->color = Color::Red();
  InputField* typed = scene::MakeInput(engine, login, "Name", "First name");
  typed->placeholder->color = Color::Red();
  typed->SetText("Ada");  // a filled field shows its text, not the red placeholder
  Draw();

  for (InputField* field : {grey, red, typed}) ASSERT_NE(RowOf(&field->gameObject()), nullptr);
  EXPECT_EQ(Count(RowOf(&grey->gameObject())->box, Reddish), 0);
  EXPECT_GT(Count(RowOf(&red->gameObject())->box, Reddish), 40);
  EXPECT_EQ(Count(RowOf(&typed->gameObject())->box, Reddish), 0);
}

TEST_F(RenderTest, ImageShowsItsSpriteTintedAndFilled) {
  auto texture = std::make_shared<platform::Texture>();
  texture->width = 8;
  texture->height = 4;
  // 8 x 4 gives 32 opaque pixels of four bytes each. One uniform colour means the exact sampling
  // point inside the picture does not matter.
  for (int i = 0; i < 32; ++i) texture->rgba.insert(texture->rgba.end(), {40, 200, 100, 255});
  const platform::SpritePtr sprite = platform::Sprite::Create(texture, {0, 0, 8, 4}, {0.5f, 0.5f});

  struct Case {
    const char* name;
    Color tint;
    float fill;
    Pixel left;   // a quarter into the drawn picture
    Pixel right;  // three quarters in
    // When set, the right sample is compared with the frame's own background and the field right
    // is not read.
    bool rightIsBackground;
  };
  // The tint multiplies channel by channel: (40, 200, 100) by (1, 0.5, 0) gives (40, 100, 0).
  const Case cases[] = {
      {"plain", Color::White(), 1, {40, 200, 100}, {40, 200, 100}, false},
      {"tinted", {1, 0.5f, 0, 1}, 1, {40, 100, 0}, {40, 100, 0}, false},
      {"half filled", Color::White(), 0.5f, {40, 200, 100}, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Transform* screen = Screen(c.name);
    Image* image = scene::MakeImage(engine, screen, "Photo");
    image->sprite = sprite;
    image->color = c.tint;
    image->SetFillAmount(c.fill);
    Draw();
    const UiRow* row = RowOf(&image->gameObject());
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->kind, RowKind::Image);
    // 8x4 fitted into the row keeps its shape: as high as the row, twice as wide.
    const int h = row->box.height, w = 2 * h;
    // The picture is centred across the row. In a row 500 wide and 100 high, w is 200 and x0 lies
    // 150 in; the samples fall 50 and 150 into the picture, so a half fill, which ends at 100,
    // covers the first and leaves the second bare.
    const int x0 = row->box.x + (row->box.width - w) / 2, cy = row->box.y + h / 2;
    // Allows two steps per channel for rounding in scaling and tinting.
    const auto near = [](Pixel a, Pixel b) {
      return std::abs(a.r - b.r) <= 2 && std::abs(a.g - b.g) <= 2 && std::abs(a.b - b.b) <= 2;
    };
    EXPECT_TRUE(near(At(x0 + w / 4, cy), c.left)) << At(x0 + w / 4, cy);
    if (c.rightIsBackground)
      EXPECT_EQ(At(x0 + 3 * w / 4, cy), At(kFreeX, kFreeY));
    else
      EXPECT_TRUE(near(At(x0 + 3 * w / 4, cy), c.right)) << At(x0 + 3 * w / 4, cy);
    // Hides this case's screen so that the next Draw shows only its own picture.
    screen->gameObject().SetActive(false);
  }

  // Switched off, the image is not drawn at all.
  Transform* screen = Screen("Off");
  Image* off = scene::MakeImage(engine, screen, "Photo");
  off->sprite = sprite;
  // Only the component is switched off; its object stays active and still gets no row.
  off->SetEnabled(false);
  Draw();
  EXPECT_EQ(RowOf(&off->gameObject()), nullptr);
}

TEST_F(RenderTest, PointInsideARowReachesItsElement) {
  Transform* login = Screen("Login");
  InputField* email = scene::MakeInput(engine, login, "Email", "E-mail address");
  Toggle* remember = scene::MakeToggle(engine, login, "Remember", false);
  Dropdown* day = scene::MakeDropdown(engine, login, "Day", {"Day", "01", "02"});
  Button* loginButton = scene::MakeButton(engine, login, "LoginButton", "Log in");
  Button* locked = scene::MakeButton(engine, login, "Locked", "Locked");
  locked->interactable = false;
  int pressed = 0, lockedPressed = 0;
  loginButton->onClick.AddListener([&] { ++pressed; });
  locked->onClick.AddListener([&] { ++lockedPressed; });
  Draw();

  // Goes from element to row and back through RowAt at the row's middle, so the answer is what a
  // pointer there would hit. Null if the element has no row.
  const auto centre = [&](const GameObject* o) -> const UiRow* {
    const UiRow* row = RowOf(o);
    if (!row) return nullptr;
    return renderer.layout().RowAt(row->box.x + row->box.width / 2, row->box.y + row->box.height / 2);
  };
  const UiRow* buttonRow = centre(&loginButton->gameObject());
  ASSERT_NE(buttonRow, nullptr);
  EXPECT_EQ(buttonRow->object.Get(), &loginButton->gameObject());
  EXPECT_EQ(buttonRow->kind, RowKind::Button);
  EXPECT_EQ(ClickRow(*buttonRow), nullptr);
  EXPECT_EQ(pressed, 1);
  // A locked button keeps its row and can be hit, but its listener does not run.
  ClickRow(*centre(&locked->gameObject()));
  EXPECT_EQ(lockedPressed, 0);

  ClickRow(*centre(&remember->gameObject()));
  EXPECT_TRUE(remember->isOn());
  // A drop-down is the window's to open: acting on its row changes nothing by itself.
  EXPECT_EQ(ClickRow(*centre(&day->gameObject())), nullptr);
  EXPECT_EQ(day->captionText->text, "Day");
  // Of the rows clicked here, the input field's is the one for which ClickRow returns something:
  // the field itself.
  EXPECT_EQ(ClickRow(*centre(&email->gameObject())), email);

  // Between rows and beside them nothing answers.
  const PixelRect b = buttonRow->box;
  // The first pixel past the row is at b.y + b.height, so this point lies in the gap only while
  // rows are at least 3 pixels apart.
  EXPECT_EQ(renderer.layout().RowAt(b.x + 3, b.y + b.height + 2), nullptr);
  EXPECT_EQ(renderer.layout().RowAt(kFreeX, b.y + 3), nullptr);

  // A row laid out before its element was destroyed does nothing.
  const UiRow stale = *buttonRow;
  engine.Destroy(&loginButton->gameObject());
  EXPECT_EQ(ClickRow(stale), nullptr);
  EXPECT_EQ(pressed, 1);
}

TEST_F(RenderTest, LabelsAndGroupsFlowDownwardsAndNestedGroupsIndent) {
  Transform* login = Screen("Login");
  scene::MakeText(engine, login, "Title", "Welcome");
  scene::MakeText(engine, login, "Empty", "");  // nothing to show, no row
  Button* first = scene::MakeButton(engine, login, "LoginButton", "Log in");
  // The group itself adds no row, only the input inside it, which makes three rows in all.
  GameObject* forgot = scene::MakeNode(engine, login, "ForgotPassword");
  InputField* inner = scene::MakeInput(engine, &forgot->transform(), "Email", "E-mail address");
  Draw();
  const auto& rows = renderer.layout().rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].kind, RowKind::Label);
  EXPECT_EQ(rows[1].object.Get(), &first->gameObject());
  EXPECT_EQ(rows[2].object.Get(), &inner->gameObject());
  // Rows may touch but not overlap: one at y 100 with height 48 puts the next at 148 or lower.
  for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_GE(rows[i].box.y, rows[i - 1].box.y + rows[i - 1].box.height);
  EXPECT_GT(rows[2].box.x, rows[1].box.x) << "a group inside a screen indents what it holds";
  // The indent must not push the nested row past the right edge of the surface.
  EXPECT_LE(rows[2].box.x + rows[2].box.width, renderer.width());
}

}  // namespace
}  // namespace rendertest

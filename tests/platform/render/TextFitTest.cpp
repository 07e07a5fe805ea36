// Texts in the drawn screens: flowed labels and popup messages take the lines they need, a
// popup stops growing at 60 % of the screen and scrolls with its action still in view, a
// placed label shows what its rectangle holds.
#include <string>

#include "platform/nav/Popup.h"
#include "platform/render/TextLayout.h"
#include "tests/platform/render/RenderFixture.h"

namespace rendertest {
namespace {

using platform::render::PopupPanel;
using platform::render::TextLayout;

std::string Words(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += (i ? " " : "") + std::string(i % 3 ? "reward" : "points") + std::to_string(i);
  return text;
}

class TextFitTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    ASSERT_TRUE(renderer.HasFont()) << "DejaVu Sans (fonts-dejavu-core) is needed to draw text";
    Screen("Login");
    popup = scene::MakePopup(engine, popups, "InternetPopup");
    message = engine.Find("Canvas/Popups/InternetPopup/Panel/Message");
    ok = engine.Find("Canvas/Popups/InternetPopup/Panel/Ok");
    ASSERT_TRUE(message && ok);
  }

  // Shows the popup with `text` and draws it; answers its card.
  PopupPanel ShowMessage(const std::string& text) {
    popup->SetLabels({text});
    popup->Show();
    Draw();
    EXPECT_EQ(renderer.layout().popups().size(), 1u);
    return renderer.layout().popups().empty() ? PopupPanel{} : renderer.layout().popups()[0];
  }
  int BodyLine() const { return TextLayout::LineHeight(renderer.layout().TextPixels(17)); }
  // Whether the row is inside the card and can be hit at its centre.
  ::testing::AssertionResult Reachable(const UiRow* row, const PopupPanel& panel) const {
    if (!row) return ::testing::AssertionFailure() << "no row";
    const PixelRect b = row->box;
    if (b.y < panel.box.y || b.y + b.height > panel.box.y + panel.box.height)
      return ::testing::AssertionFailure() << "outside the card";
    if (renderer.layout().RowAt(b.x + b.width / 2, b.y + b.height / 2) != row)
      return ::testing::AssertionFailure() << "cannot be hit";
    return ::testing::AssertionSuccess();
  }

  platform::nav::Popup* popup = nullptr;
  GameObject* message = nullptr;
  GameObject* ok = nullptr;
};

TEST_F(TextFitTest, ALongMessageMakesATallerCard) {
  const PopupPanel shortCard = ShowMessage("No internet connection");
  const int oneLine = RowOf(message)->box.height;
  EXPECT_EQ(oneLine, BodyLine());
  EXPECT_EQ(shortCard.maxScroll, 0);

  const PopupPanel longCard = ShowMessage(Words(30));
  const UiRow* text = RowOf(message);
  ASSERT_NE(text, nullptr);
  EXPECT_GE(text->box.height, 3 * oneLine) << "the message did not wrap";
  const TextLayout* lines = renderer.texts().Find(message->GetComponent<platform::ui::Text>());
  ASSERT_NE(lines, nullptr);
  EXPECT_EQ(static_cast<int>(lines->lines().size()) * BodyLine(), text->box.height);
  EXPECT_FALSE(lines->cut());
  EXPECT_EQ(text->box.height % BodyLine(), 0);
  EXPECT_EQ(longCard.box.height - shortCard.box.height, text->box.height - oneLine);
  EXPECT_EQ(longCard.maxScroll, 0);
  EXPECT_GE(RowOf(ok)->box.y, text->box.y + text->box.height) << "the OK button overlaps the message";
  EXPECT_TRUE(Reachable(RowOf(ok), longCard));
  // Drawn: text ink on the card down to the message's last line.
  const PixelRect lastLine{text->box.x, text->box.y + text->box.height - BodyLine(), text->box.width, BodyLine()};
  EXPECT_GT(Count(lastLine, [](Pixel p) { return p.Sum() > 3 * 150; }), 20) << "the last line is not drawn";
}

TEST_F(TextFitTest, AVeryLongMessageStopsAtTheMaximumAndScrollsToItsEnd) {
  const PopupPanel card = ShowMessage(Words(400));
  const int maximum = static_cast<int>(std::lround(renderer.layout().canvas().height * 0.6));
  EXPECT_EQ(card.box.height, maximum);
  ASSERT_GT(card.maxScroll, 0);
  EXPECT_EQ(card.scroll, 0);
  const UiRow* text = RowOf(message);
  EXPECT_EQ(text->box.y, card.viewport.y) << "the message does not start at the top of the view";
  EXPECT_EQ(text->clip, Intersect(text->clip, card.viewport)) << "the message is drawn outside its view";
  EXPECT_TRUE(Reachable(RowOf(ok), card)) << "the action is out of reach at the start";
  const PixelRect okAtStart = RowOf(ok)->box;
  EXPECT_GE(okAtStart.y, card.viewport.y + card.viewport.height) << "the action sits in the scrolled part";
  // The message below its view neither shows nor answers the pointer.
  EXPECT_NE(renderer.layout().RowAt(text->box.x + 4, card.viewport.y + card.viewport.height + 2), text);

  // Scrolled past the end it stops at the end: the message's last line at the foot of the view.
  ASSERT_TRUE(renderer.layout().ScrollFrontPopup(1 << 20));
  Draw();
  const PopupPanel end = renderer.layout().popups()[0];
  EXPECT_EQ(end.scroll, end.maxScroll);
  text = RowOf(message);
  EXPECT_EQ(text->box.y + text->box.height, end.viewport.y + end.viewport.height);
  EXPECT_EQ(RowOf(ok)->box, okAtStart) << "the action moved with the message";
  EXPECT_TRUE(Reachable(RowOf(ok), end));
  // Back a page, and shown again it starts at the top.
  renderer.layout().ScrollFrontPopup(-renderer.layout().FrontPopupPage());
  Draw();
  EXPECT_EQ(renderer.layout().popups()[0].scroll, end.maxScroll - renderer.layout().FrontPopupPage());
  popup->Hide();
  Draw();
  EXPECT_EQ(ShowMessage(Words(400)).scroll, 0);
}

// The scanner's codes, one a line in the rectangle placed for them; more than it holds end in "…".
TEST_F(TextFitTest, APlacedLabelShowsTheLinesItsRectangleHolds) {
  Transform* scanner = Screen("Scanner");
  platform::ui::Text* codes = scene::MakeText(engine, scanner, "Codes", "");
  scene::PlaceFromBottom(codes->gameObject(), 24, 24, 492, 80);
  codes->text = "Found: QR_CODE / egyptian-museum\nFound: QR_CODE / cairo-tower\n";
  Draw();
  const UiRow* row = RowOf(&codes->gameObject());
  ASSERT_NE(row, nullptr);
  const TextLayout* shown = renderer.texts().Find(codes);
  ASSERT_NE(shown, nullptr);
  ASSERT_EQ(shown->lines().size(), 2u);
  EXPECT_EQ(shown->lines()[0].text, "Found: QR_CODE / egyptian-museum");
  EXPECT_EQ(shown->lines()[1].text, "Found: QR_CODE / cairo-tower");
  // Drawn from the top of its rectangle, a line each.
  const auto inkIn = [&](int line) {
    return Count({row->box.x, row->box.y + line * BodyLine(), row->box.width, BodyLine()},
                 [](Pixel p) { return p.Sum() > 3 * 150; });
  };
  EXPECT_GT(inkIn(0), 20);
  EXPECT_GT(inkIn(1), 20);
  EXPECT_EQ(inkIn(2), 0);

  const int holds = row->box.height / BodyLine();
  for (int i = 0; i < 6; ++i) codes->text += "Found: QR_CODE / place-" + std::to_string(i) + "\n";
  Draw();
  shown = renderer.texts().Find(codes);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(static_cast<int>(shown->lines().size()), holds);
  EXPECT_TRUE(shown->cut());
  EXPECT_EQ(shown->lines().back().text, "Found: QR_CODE / place-0\u2026");
}

}  // namespace
}  // namespace rendertest

// What the controls do with a person's keys, wheel and drags, without a window: the option
// list of a drop-down, the reading order Tab follows, a list's glide stepped by hand, and how
// the renderer shows an open list and a control's states.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/nav/Popup.h"
#include "platform/render/DropdownOverlay.h"
#include "platform/render/Theme.h"
#include "platform/render/UiActions.h"
#include "platform/ui/DropdownList.h"
#include "platform/ui/ScrollRect.h"
#include "tests/platform/render/RenderFixture.h"

namespace rendertest {
namespace {

using platform::render::CancelButton;
using platform::render::DismissTopPopup;
using platform::render::DropdownOverlay;
using platform::render::FocusOrder;
using platform::render::PlaceDropdownList;
using platform::render::ReadingOrder;
using platform::ui::Dropdown;
using platform::ui::DropdownList;
using Key = platform::ui::DropdownList::Key;

// "Year" and then 2026 down to 1876, as the registration's year list holds them.
std::vector<std::string> Years() {
  // An entry's index is 2027 minus its year: "Year" is 0, 2026 is 1, 1990 is 37 and 1876 is 151,
  // the last of 152 entries. The key and typing tests below lean on this newest-first order.
  std::vector<std::string> years{"Year"};
  for (int y = 2026; y >= 1876; --y) years.push_back(std::to_string(y));
  return years;
}

// Adds to the render fixture a year drop-down whose change notices are written down. GoogleTest
// builds a new fixture for each test, so the record starts empty; a test can then tell a highlight
// that merely moved from an entry that was chosen.
class ControlsTest : public RenderTest {
 protected:
  Dropdown* YearDropdown(Transform* parent) {
    Dropdown* d = scene::MakeDropdown(engine, parent, "Year", Years());
    d->onValueChanged.AddListener([this](int v) { changes.push_back(v); });
    return d;
  }
  std::vector<int> changes;
};

TEST_F(ControlsTest, TheOptionListFollowsTheKeysAndPicksOnlyOnEnter) {
  Dropdown* year = YearDropdown(Screen("Register"));
  Draw();
  year->SetValueWithoutNotify(year->IndexOf("1990"));
  DropdownList list;
  ASSERT_TRUE(list.Open(*year));
  EXPECT_EQ(list.highlight(), year->IndexOf("1990")) << "the current entry is where the list opens";
  EXPECT_LE(list.scroll(), static_cast<float>(list.highlight()));
  EXPECT_GT(list.scroll() + static_cast<float>(list.visibleRows()), static_cast<float>(list.highlight()))
      << "the current entry is in view";

  // Each step starts where the one before ended, so the order counts. From 1990 at index 37: Down,
  // Down, Up gives 38, 39, 38; PageDown adds five for 43, which is 1984, and PageUp takes them
  // back. At either end, 0 and 151, a further key stays put and does not wrap round.
  const struct {
    Key key;
    const char* highlighted;
  } steps[] = {
      {Key::Down, "1989"}, {Key::Down, "1988"}, {Key::Up, "1989"},  {Key::PageDown, "1984"}, {Key::PageUp, "1989"},
      {Key::Home, "Year"}, {Key::Up, "Year"},   {Key::End, "1876"}, {Key::Down, "1876"},
  };
  for (const auto& step : steps) {
    ASSERT_TRUE(list.Press(step.key));
    EXPECT_EQ(year->options[static_cast<std::size_t>(list.highlight())].text, step.highlighted);
    EXPECT_GE(static_cast<float>(list.highlight()), list.scroll());
    EXPECT_LT(static_cast<float>(list.highlight()), list.scroll() + static_cast<float>(list.visibleRows()));
  }
  EXPECT_TRUE(changes.empty()) << "moving the highlight chose something";
  list.Press(Key::Close);
  EXPECT_FALSE(list.isOpen());
  EXPECT_EQ(year->SelectedText(), "1990") << "Escape changed the choice";

  ASSERT_TRUE(list.Open(*year));
  list.Press(Key::Down);
  list.Press(Key::Pick);
  EXPECT_FALSE(list.isOpen());
  EXPECT_EQ(year->SelectedText(), "1989");
  EXPECT_EQ(year->captionText->text, "1989");
  EXPECT_EQ(changes, std::vector<int>{year->IndexOf("1989")});

  // Picking the entry already chosen changes nothing and tells nobody.
  ASSERT_TRUE(list.Open(*year));
  list.Press(Key::Pick);
  EXPECT_EQ(changes.size(), 1u);

  // A locked or empty drop-down does not open.
  year->interactable = false;
  EXPECT_FALSE(list.Open(*year));
  Dropdown* empty = scene::MakeDropdown(engine, &year->transform(), "Empty", {});
  EXPECT_FALSE(list.Open(*empty));
}

TEST_F(ControlsTest, TypingJumpsToTheFirstEntryWithTheLettersTypedInAShortWhile) {
  Transform* screen = Screen("Register");
  Dropdown* year = YearDropdown(screen);
  Dropdown* month =
      scene::MakeDropdown(engine, screen, "Month", {"Month", "January", "March", "May", "June", "July", "Mayfair"});
  Draw();
  DropdownList list;
  ASSERT_TRUE(list.Open(*year));
  // Letters gather while the gaps are short, here 0.3 seconds: 1, 19 and 199 lead to 1999, and the
  // fourth key makes it 1990. The 1.6 seconds before the 2 drop what was gathered, or the search
  // would be for 19902 and the highlight would not move to 2026.
  const struct {
    const char* typed;
    double at;
    const char* highlighted;
  } years[] = {
      {"1", 10.0, "1999"},  // the first entry starting with 1, newest first
      {"9", 10.3, "1999"}, {"9", 10.6, "1999"},
      {"0", 10.9, "1990"}, {"2", 12.5, "2026"},  // after a pause the letters start over
      {"x", 12.6, "2026"},                       // nothing starts with "2x": the highlight stays
  };
  for (const auto& step : years) {
    SCOPED_TRACE(step.typed);
    list.Type(step.typed, step.at);
    EXPECT_EQ(year->options[static_cast<std::size_t>(list.highlight())].text, step.highlighted);
  }
  EXPECT_TRUE(changes.empty()) << "typing chose an entry";

  ASSERT_TRUE(list.Open(*month));
  // A second m cannot be read as part of a word, since nothing starts with mm, so it moves to the
  // next entry with m: index 0, 2, 3, 6, then round to 0. From J on the letters add up: ju is June
  // and jul is July. The times start below the year table's last, so letters left over from that
  // list must not count here.
  const struct {
    const char* typed;
    double at;
    const char* highlighted;
  } months[] = {
      {"m", 1.0, "Month"},   {"m", 1.2, "March"},                         // the same letter again steps on
      {"m", 1.4, "May"},     {"m", 1.6, "Mayfair"}, {"m", 1.8, "Month"},  // and round
      {"J", 5.0, "January"}, {"u", 5.1, "June"},                          // case folded, letters add up
      {"l", 5.2, "July"},
  };
  for (const auto& step : months) {
    SCOPED_TRACE(step.typed);
    list.Type(step.typed, step.at);
    EXPECT_EQ(month->options[static_cast<std::size_t>(list.highlight())].text, step.highlighted);
  }
}

TEST_F(ControlsTest, AnEntryWithAHintShowsItBeforeItsValueAndIsFoundByIt) {
  Transform* screen = Screen("Map");
  Dropdown* mode = scene::MakeDropdown(engine, screen, "Mode", {"3", "3", "Map"});
  mode->options[0].hint = "Scan QR · places near you";
  scene::PlaceFromTop(mode->gameObject(), 24, 100, 492, 48);
  // Starting on the last entry makes the final check mean something: no text begins with s, so the
  // highlight gets from 2 to 0 by the hint or not at all.
  mode->SetValueWithoutNotify(2);
  Draw();
  DropdownList list;
  ASSERT_TRUE(list.Open(*mode));
  renderer.SetOpenList(&list);
  renderer.Render(engine);
  const DropdownOverlay o = PlaceDropdownList(renderer.layout(), list);
  ASSERT_TRUE(o.shown);
  // Ink in a strip: the left half of an entry, and its right quarter before the tick's place.
  const auto ink = [&](int entry, double from, double to) {
    const PixelRect box = o.EntryBox(list, entry);
    const PixelRect strip{box.x + static_cast<int>(box.width * from), box.y + 2,
                          static_cast<int>(box.width * (to - from)), box.height - 4};
    // The ground is read from the strip itself, so an entry shaded by the highlight is measured
    // like a plain one. The strip's first pixel must then be free of ink: a strip that began
    // inside a letter would count the ground around it instead.
    const Pixel ground = At(strip.x, strip.y);
    return Count(strip, [&](Pixel p) { return p != ground; });
  };
  EXPECT_GT(ink(0, 0.02, 0.5), 0) << "the hint is not drawn";
  EXPECT_GT(ink(0, 0.7, 0.88), 0) << "the value is not drawn at the right";
  EXPECT_EQ(ink(1, 0.3, 0.88), 0) << "an entry without a hint shows its text at the left only";
  EXPECT_EQ(mode->options[0].text, "3") << "the hint changed the text code reads";

  list.Type("s", 1.0);
  EXPECT_EQ(list.highlight(), 0) << "typing does not find the entry by what it shows";
  // The list is a local and the renderer belongs to the fixture, so the pointer is taken back
  // before the list goes out of scope.
  renderer.SetOpenList(nullptr);
}

TEST_F(ControlsTest, TheOptionListFloatsUnderItsDropdownOrAboveWhereThereIsNoRoom) {
  Transform* screen = Screen("Register");
  Dropdown* high = YearDropdown(screen);
  scene::PlaceFromTop(high->gameObject(), 24, 100, 300, 48);
  Dropdown* low = scene::MakeDropdown(engine, screen, "Low", Years());
  scene::PlaceFromTop(low->gameObject(), 24, 880, 300, 48);
  auto* below = scene::MakeButton(engine, screen, "Below", "Below");
  // The upper drop-down ends at 148 and this button covers 160 to 216 in the same column, so a
  // list opened downwards has to lie across it.
  scene::PlaceFromTop(below, 24, 160, 300, 56);
  Draw();
  const UiRow* highRow = RowOf(&high->gameObject());
  const UiRow* lowRow = RowOf(&low->gameObject());
  ASSERT_TRUE(highRow && lowRow);

  DropdownList list;
  ASSERT_TRUE(list.Open(*high));
  const DropdownOverlay under = PlaceDropdownList(renderer.layout(), list);
  ASSERT_TRUE(under.shown);
  EXPECT_FALSE(under.above);
  EXPECT_EQ(under.card.y, highRow->box.y + highRow->box.height);
  EXPECT_EQ(under.card.x, highRow->box.x);
  EXPECT_EQ(under.card.width, highRow->box.width);
  EXPECT_EQ(list.visibleRows(), DropdownList::kMaxVisibleRows) << "a long list shows a window of it";

  // Drawn over what lies under it: the button below is covered by the card's entries.
  const Pixel beforeOpen = [&] {
    // Run at once, this draws the frame without the list and keeps the button's colour at one
    // point near its left edge. The same point is read again with the list set; without this first
    // frame there would be nothing to compare with.
    renderer.SetOpenList(nullptr);
    renderer.Render(engine);
    const UiRow* b = RowOf(&below->gameObject());
    return At(b->box.x + 3, b->box.y + b->box.height / 2);
  }();
  renderer.SetOpenList(&list);
  renderer.Render(engine);
  const UiRow* b = RowOf(&below->gameObject());
  EXPECT_NE(At(b->box.x + 3, b->box.y + b->box.height / 2), beforeOpen) << "the list is not drawn over the button";
  const PixelRect firstEntry = under.EntryBox(list, static_cast<int>(list.scroll()));
  // EntryAt undoes EntryBox: a point in the middle of an entry's box gives that entry's index
  // back, counted from the top of the whole list and not of the window. Five pixels below the card
  // is no entry, hence -1.
  EXPECT_EQ(under.EntryAt(list, firstEntry.x + 10, firstEntry.y + firstEntry.height / 2),
            static_cast<int>(list.scroll()));
  EXPECT_EQ(under.EntryAt(list, under.card.x + 10, under.card.y + under.card.height + 5), -1);

  ASSERT_TRUE(list.Open(*low));
  const DropdownOverlay over = PlaceDropdownList(renderer.layout(), list);
  ASSERT_TRUE(over.shown);
  EXPECT_TRUE(over.above) << "a drop-down at the bottom opens upwards";
  EXPECT_EQ(over.card.y + over.card.height, lowRow->box.y);
  renderer.SetOpenList(nullptr);
}

TEST(ReadingOrder, TopToBottomThenLeftToRightWithinALine) {
  using platform::render::PixelRect;
  const struct {
    const char* what;
    std::vector<PixelRect> boxes;
    // Indices into boxes in the order they are to be visited. In the two rows of two, sorting by y
    // alone would give 3, 2, 0, 1, as 200 comes before 205; with both taken as one line, x decides
    // and box 1 comes before box 0.
    std::vector<std::size_t> order;
  } cases[] = {
      {"a column given bottom up", {{0, 300, 10, 10}, {0, 200, 10, 10}, {0, 100, 10, 10}}, {2, 1, 0}},
      {"a row given right to left", {{300, 100, 10, 10}, {200, 100, 10, 10}, {100, 100, 10, 10}}, {2, 1, 0}},
      {"a field beside its button, a few pixels higher", {{400, 104, 90, 40}, {20, 100, 370, 48}}, {1, 0}},
      {"two rows of two", {{200, 200, 9, 9}, {0, 205, 9, 9}, {200, 100, 9, 9}, {0, 98, 9, 9}}, {3, 2, 1, 0}},
      {"nothing", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The 12 is how far apart two boxes may lie in height and still make one line. The differences
    // of 2, 4 and 5 in the table fall within it, those of about 100 do not.
    EXPECT_EQ(ReadingOrder(c.boxes, 12), c.order);
  }
}

TEST_F(ControlsTest, TabReachesEveryControlInTheOrderTheyAreSeen) {
  Transform* form = Screen("Register");
  // Built in another order than they are seen: the button row first, the fields after.
  auto* next = scene::MakeButton(engine, form, "Next", "Next");
  scene::PlaceFromTop(next, 280, 400, 200, 56);
  auto* back = scene::MakeButton(engine, form, "Back", "Back");
  scene::PlaceFromTop(back, 24, 400, 200, 56);
  auto* name = scene::MakeInput(engine, form, "Name", "First name");
  scene::PlaceFromTop(name, 24, 100, 492, 48);
  Dropdown* day = scene::MakeDropdown(engine, form, "Day", {"Day", "01"});
  scene::PlaceFromTop(day->gameObject(), 24, 200, 150, 48);
  Dropdown* month = scene::MakeDropdown(engine, form, "Month", {"Month", "01"});
  scene::PlaceFromTop(month->gameObject(), 190, 200, 150, 48);
  auto* terms = scene::MakeToggle(engine, form, "Terms", false);
  scene::PlaceFromTop(terms, 24, 300, 492, 48);
  auto* locked = scene::MakeButton(engine, form, "Locked", "Locked");
  scene::PlaceFromTop(locked, 24, 500, 200, 56);
  locked->interactable = false;
  Draw();
  std::vector<const platform::Component*> seen;
  for (const UiRow* row : FocusOrder(renderer.layout())) seen.push_back(row->component.Get());
  // By height 100, 200, 300 and 400, with x settling the ties: day at 24 before month at 190, and
  // back at 24 before next at 280, although next was built first.
  EXPECT_EQ(seen, (std::vector<const platform::Component*>{name, day, month, terms, back, next}));
}

TEST_F(ControlsTest, TabPassesByControlsUnderACardButReachesThoseBesideIt) {
  Transform* login = Screen("Login");
  auto* email = scene::MakeInput(engine, login, "Email", "E-mail address");
  scene::PlaceFromTop(email, 24, 100, 492, 48);
  auto* below = scene::MakeButton(engine, login, "Register", "Create an account");
  scene::PlaceFromTop(below, 24, 600, 492, 56);
  GameObject* card = scene::MakeNode(engine, login, "ForgotPassword");
  auto* cover = card->AddComponent<platform::ui::Image>();
  // The card spans 60 to 260 units, so it hides the field at 100 to 148 and leaves the button at
  // 600 clear. Send is placed within the card, at 60 + 80 = 140.
  scene::PlaceFromTop(*card, 0, 60, 540, 200);
  auto* send = scene::MakeButton(engine, &card->transform(), "Send", "Send");
  scene::PlaceFromTop(send, 24, 80, 492, 56);
  const auto order = [&] {
    Draw();
    std::vector<const platform::Component*> seen;
    for (const UiRow* row : FocusOrder(renderer.layout())) seen.push_back(row->component.Get());
    return seen;
  };
  EXPECT_EQ(order(), (std::vector<const platform::Component*>{send, below})) << "the field under the card";
  cover->color.a = 0.5f;  // a see-through wash hides nothing
  EXPECT_EQ(order(), (std::vector<const platform::Component*>{email, send, below}));
  card->SetActive(false);
  EXPECT_EQ(order(), (std::vector<const platform::Component*>{email, below}));
}

TEST_F(ControlsTest, EscapeAndATapBesideAPopupCancelItUnlessItAsksForAChoice) {
  Transform* login = Screen("Login");
  GameObject* panel = scene::MakeNode(engine, login, "ForgotPassword");
  auto* send = scene::MakeButton(engine, &panel->transform(), "Send", "Send");
  auto* close = scene::MakeTextButton(engine, &panel->transform(), "Close", "Close");
  close->isCancel = true;
  int closed = 0;
  close->onClick.AddListener([&] { ++closed; });
  Draw();
  EXPECT_EQ(CancelButton(renderer.layout(), send), close);
  panel->SetActive(false);
  Draw();
  EXPECT_EQ(CancelButton(renderer.layout()), nullptr) << "a hidden panel's button is not in front";

  platform::nav::Popup* message = scene::MakePopup(engine, popups, "Message");
  // Two answers and no way out: it waits for one of them.
  platform::nav::Popup* choice = scene::MakeSpinnerPopup(engine, popups, "Choice");
  scene::MakeButton(engine, &choice->content->transform(), "Keep", "Keep");
  scene::MakeButton(engine, &choice->content->transform(), "Drop", "Drop");
  platform::nav::Popup* cancellable = scene::MakePopup(engine, popups, "Cancellable");
  auto* no = scene::MakeButton(engine, &cancellable->content->transform(), "No", "No");
  no->isCancel = true;
  int noes = 0;
  no->onClick.AddListener([&] { ++noes; });

  // A tap and Escape part ways at a choice: with no cancel button the tap leaves it standing and
  // Escape closes it. In the last case the popup stays shown because its button's listener counts
  // and does nothing more; the press itself is seen in the noes.
  const struct {
    const char* what;
    platform::nav::Popup* popup;
    bool tap;
    bool hidden;
    int noes;
  } cases[] = {
      {"a message goes with a tap beside it", message, true, true, 0},
      {"a choice stays on a tap beside it", choice, true, false, 0},
      {"Escape closes a choice", choice, false, true, 0},
      {"a tap beside a popup with a cancel button presses it", cancellable, true, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.popup->Show();
    Draw();
    // The answer is held to true just where the popup has to go; where it stays, either answer
    // passes and the next two checks decide.
    EXPECT_TRUE(DismissTopPopup(renderer.layout(), c.tap) || !c.hidden);
    EXPECT_EQ(!c.popup->IsShown(), c.hidden);
    EXPECT_EQ(noes, c.noes);
    c.popup->Hide();
    noes = 0;
  }
  EXPECT_EQ(closed, 0);
}

TEST(ScrollRectGlide, ALetGoDragGlidesOnSlowsDownAndStopsAtTheEnd) {
  platform::Engine engine;
  GameObject* o = scene::MakeNode(engine, nullptr, "List");
  auto* list = o->AddComponent<platform::ui::ScrollRect>();
  list->verticalScrollbar = scene::MakeNode(engine, nullptr, "Bar")->AddComponent<platform::ui::Scrollbar>();
  list->SetOverflow(2000);

  // Flung towards the end from the top at a list's length a second.
  list->EndDrag(-1.0f);
  ASSERT_TRUE(list->gliding());
  float last = list->verticalNormalizedPosition();
  float lastStep = 1;
  for (int frame = 0; frame < 30; ++frame) {
    list->StepGlide(1.0f / 30);
    const float now = list->verticalNormalizedPosition();
    EXPECT_LT(now, last + 1e-6f) << "the glide turned back";
    if (frame > 0 && list->gliding()) {
      EXPECT_LE(last - now, lastStep + 1e-6f) << "the glide sped up";
    }
    lastStep = last - now;
    last = now;
  }
  EXPECT_LT(last, 0.9f) << "the glide went nowhere";
  // At an unchanged speed of 1, thirty steps of 1/30 second would land on 0, so a place still
  // above 0 shows that the glide slowed.
  EXPECT_GT(last, 0.0f) << "a glide of one length a second should not cross 2000 units";
  for (int frame = 0; frame < 300 && list->gliding(); ++frame) list->StepGlide(1.0f / 30);
  EXPECT_FALSE(list->gliding()) << "the glide never stopped";
  EXPECT_EQ(list->ScrollbarOpacity(), 1.0f) << "the bar shows right after it moved";
  // StepGlide also moves the bar's own clock, though the list is at rest: one step longer than the
  // shown and fade times together takes the opacity from 1 to 0.
  list->StepGlide(platform::ui::ScrollRect::kScrollbarShown + platform::ui::ScrollRect::kScrollbarFade + 0.01f);
  EXPECT_EQ(list->ScrollbarOpacity(), 0.0f) << "the bar fades once the list rests";

  // A fast fling stops at the end, not past it.
  list->SetVerticalNormalizedPosition(0.2f);
  // From 0.2 at speed 5 a frame moves about 5 / 30 = 0.17, so the second one would go past the end
  // to about -0.13 if the position were not held at 0.
  list->EndDrag(-5.0f);
  for (int frame = 0; frame < 300 && list->gliding(); ++frame) list->StepGlide(1.0f / 30);
  EXPECT_EQ(list->verticalNormalizedPosition(), 0.0f);

  // Let go while stretched past an end it springs back and does not glide.
  list->DragUnits(-96);
  EXPECT_FLOAT_EQ(list->verticalNormalizedPosition(), -0.2f) << "96 units past the end is a pull of 0.2";
  list->EndDrag(-3.0f);
  EXPECT_EQ(list->verticalNormalizedPosition(), 0.0f);
  EXPECT_FALSE(list->gliding());

  // A drag within the list follows the finger unit for unit; a drag stops a glide.
  list->SetVerticalNormalizedPosition(0.5f);
  // A glide is started so that the drag has one to stop. No step runs before the drag, so the
  // position is still 0.5, and 200 / 2000 = 0.1 makes it 0.6.
  list->EndDrag(1.0f);
  list->DragUnits(200);
  EXPECT_FALSE(list->gliding());
  EXPECT_FLOAT_EQ(list->verticalNormalizedPosition(), 0.6f);
}

TEST_F(ControlsTest, PointerStatesShadeAControlAndADisabledOneShowsAtFortyPercent) {
  Transform* screen = Screen("Login");
  auto* button = scene::MakeButton(engine, screen, "Send", "Send");
  scene::PlaceFromTop(button, 24, 100, 200, 56);
  auto* off = scene::MakeButton(engine, screen, "Off", "Off");
  scene::PlaceFromTop(off, 24, 200, 200, 56);
  off->interactable = false;
  Draw();
  const UiRow* row = RowOf(&button->gameObject());
  const UiRow* offRow = RowOf(&off->gameObject());
  ASSERT_TRUE(row && offRow);
  // A point of the fill clear of the label and the corners.
  const auto fillOf = [&](const UiRow* r) { return At(r->box.x + 6, r->box.y + r->box.height / 2); };
  const Pixel plain = fillOf(row);
  const auto& primary = platform::render::theme::kPrimary;
  EXPECT_EQ(plain, (Pixel{primary.r, primary.g, primary.b}));

  renderer.SetPointerState(&button->gameObject(), nullptr);
  renderer.Render(engine);
  const Pixel hovered = fillOf(row);
  EXPECT_GT(hovered.Sum(), plain.Sum()) << "hover is not lighter";
  renderer.SetPointerState(&button->gameObject(), &button->gameObject());
  renderer.Render(engine);
  const Pixel pressed = fillOf(row);
  EXPECT_NEAR(pressed.r, primary.r * 0.92, 1);
  EXPECT_NEAR(pressed.g, primary.g * 0.92, 1);
  EXPECT_NEAR(pressed.b, primary.b * 0.92, 1);
  renderer.SetPointerState(nullptr, nullptr);

  // 40 % of the button over 60 % of the background it stands on.
  const Pixel ground = At(offRow->box.x + offRow->box.width + 20, offRow->box.y + 3);
  const Pixel faded = fillOf(offRow);
  EXPECT_NEAR(faded.r, 0.4 * primary.r + 0.6 * ground.r, 2);
  EXPECT_NEAR(faded.g, 0.4 * primary.g + 0.6 * ground.g, 2);
  EXPECT_NEAR(faded.b, 0.4 * primary.b + 0.6 * ground.b, 2);

  // The focus ring: the primary colour just outside the box of the focused control only.
  renderer.SetFocusedControl(button);
  renderer.Render(engine);
  // Three pixels above the box, a place the button's own fill does not reach; otherwise the fill,
  // which has the same colour as the ring, would pass for it.
  const auto ringAt = [&](const UiRow* r) { return At(r->box.x + r->box.width / 2, r->box.y - 3); };
  const auto& ring = platform::render::theme::kPrimary;
  EXPECT_EQ(ringAt(row), (Pixel{ring.r, ring.g, ring.b}));
  EXPECT_NE(ringAt(offRow), (Pixel{ring.r, ring.g, ring.b}));
}

}  // namespace
}  // namespace rendertest

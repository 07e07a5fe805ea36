#pragma once
// What a pointer or the keyboard does to the element a person aimed at: press a button,
// flip a toggle, type into a field, move the keyboard's focus in reading order, cancel what is
// in front. A drop-down opens its option list, which the window keeps (ui::DropdownList).
#include <string_view>
#include <vector>

#include "platform/nav/Popup.h"
#include "platform/render/UiLayout.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"

namespace platform::render {

// Acts on the row's element; answers the field to focus when the row is an input field,
// else null (clicking anything else ends the typing). A drop-down is left alone: its list is
// opened by the caller.
ui::InputField* ClickRow(const UiRow& row);
// Typed text at the caret, which moves past it; an integer field keeps only digits and a
// leading minus.
void InsertText(ui::InputField& field, std::string_view typed);
// Removes the character before the caret (a whole UTF-8 sequence).
void Backspace(ui::InputField& field);
// Removes the character after the caret.
void DeleteForward(ui::InputField& field);
enum class CaretMove { Back, Forward, Start, End };
// Moves the caret by one character, or to an end of the text.
void MoveCaret(ui::InputField& field, CaretMove move);

// Reading order of boxes: top to bottom by lines, left to right within a line. Boxes whose
// tops lie within `lineSlack` pixels of the first box of a line share that line. Answers the
// boxes' indices in that order.
std::vector<std::size_t> ReadingOrder(const std::vector<PixelRect>& boxes, int lineSlack);
// The fields, buttons, toggles and drop-downs Tab moves between, in reading order: those of
// the topmost popup while one is shown, else the screen's.
std::vector<const UiRow*> FocusOrder(const UiLayout& layout);
// The element after `current` in that order (before it with `backwards`), wrapping around;
// the first (last) when `current` is not among them. Null when nothing takes focus.
const UiRow* NextInFocusOrder(const UiLayout& layout, const Component* current, bool backwards);
// The default button among them, or null. With several, the one closest in the scene to
// `near` (the focused field: a panel's own button before its screen's), else the first.
ui::Button* DefaultButton(const UiLayout& layout, const Component* near = nullptr);
// The popup in front, or null.
nav::Popup* TopPopup(const UiLayout& layout);
// The cancel button in front that Escape presses, or null: with several, the one closest in
// the scene to `near`, else the last laid out (the panel drawn over the rest).
ui::Button* CancelButton(const UiLayout& layout, const Component* near = nullptr);
// What Escape does away from popups: presses the cancel button or fires the cancelling
// field (InputField::escapeCancels) in front that is closest to `near`. Answers whether
// there was one.
bool Cancel(const UiLayout& layout, const Component* near);
// Closes the popup in front as Escape or a tap beside it does: presses its cancel button
// when it has one, else hides it. With `onlyWithoutChoice` (a tap beside it) a popup that
// asks for a choice (more than one button, none of them a cancel) stays. Answers whether
// something was done.
bool DismissTopPopup(const UiLayout& layout, bool onlyWithoutChoice);

}  // namespace platform::render

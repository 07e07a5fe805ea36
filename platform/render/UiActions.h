#pragma once
// What a pointer or the keyboard does to the element a person aimed at: press a button,
// flip a toggle, move a drop-down to its next option, type into a field, move the keyboard's
// focus.
#include <string_view>
#include <vector>

#include "platform/nav/Popup.h"
#include "platform/render/UiLayout.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"

namespace platform::render {

// Acts on the row's element; answers the field to focus when the row is an input field,
// else null (clicking anything else ends the typing).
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

// The fields and buttons Tab moves between, in layout order: those of the topmost popup
// while one is shown, else the screen's.
std::vector<const UiRow*> FocusOrder(const UiLayout& layout);
// The element after `current` in that order (before it with `backwards`), wrapping around;
// the first (last) when `current` is not among them. Null when nothing takes focus.
const UiRow* NextInFocusOrder(const UiLayout& layout, const Component* current, bool backwards);
// The default button among them, or null. With several, the one closest in the scene to
// `near` (the focused field: a panel's own button before its screen's), else the first.
ui::Button* DefaultButton(const UiLayout& layout, const Component* near = nullptr);
// The popup in front, or null.
nav::Popup* TopPopup(const UiLayout& layout);

}  // namespace platform::render

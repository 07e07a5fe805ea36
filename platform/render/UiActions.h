#pragma once
// What a pointer or the keyboard does to the element a person aimed at: press a button,
// flip a toggle, move a drop-down to its next option, type into a field.
#include <string_view>

#include "platform/render/UiLayout.h"
#include "platform/ui/InputField.h"

namespace platform::render {

// Acts on the row's element; answers the field to focus when the row is an input field,
// else null (clicking anything else ends the typing).
ui::InputField* ClickRow(const UiRow& row);
// Typed text at the end of the field; an integer field keeps only digits and a leading minus.
void AppendText(ui::InputField& field, std::string_view typed);
// Removes the last character (a whole UTF-8 sequence).
void Backspace(ui::InputField& field);

}  // namespace platform::render

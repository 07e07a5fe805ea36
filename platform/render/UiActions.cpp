#include "platform/render/UiActions.h"

#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Toggle.h"

namespace platform::render {

ui::InputField* ClickRow(const UiRow& row) {
  Component* c = row.component.Get();
  if (!c || !c->IsActiveAndEnabled()) return nullptr;
  switch (row.kind) {
    case RowKind::Button:
      static_cast<ui::Button*>(c)->Press();
      return nullptr;
    case RowKind::Toggle: {
      auto* toggle = static_cast<ui::Toggle*>(c);
      if (toggle->interactable) toggle->SetIsOn(!toggle->isOn());
      return nullptr;
    }
    case RowKind::Dropdown: {
      auto* dropdown = static_cast<ui::Dropdown*>(c);
      const int n = static_cast<int>(dropdown->options.size());
      if (dropdown->interactable && n > 0) dropdown->SetValue((dropdown->value() + 1) % n);
      return nullptr;
    }
    case RowKind::Field:
      return static_cast<ui::InputField*>(c);
    case RowKind::Label:
    case RowKind::Image:
      return nullptr;
  }
  return nullptr;
}

void AppendText(ui::InputField& field, std::string_view typed) {
  std::string text = field.text();
  if (field.contentType == ui::InputField::ContentType::Integer) {
    for (char ch : typed)
      if ((ch >= '0' && ch <= '9') || (ch == '-' && text.empty())) text += ch;
  } else {
    for (char ch : typed)
      if (ch != '\n' && ch != '\r') text += ch;  // one line only
  }
  field.SetText(std::move(text));
}

void Backspace(ui::InputField& field) {
  std::string text = field.text();
  if (text.empty()) return;
  std::size_t end = text.size() - 1;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.erase(end);
  field.SetText(std::move(text));
}

}  // namespace platform::render

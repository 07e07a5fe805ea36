#pragma once
// A one-line text input with a placeholder label shown while it is empty, and a caret where
// typing goes.
#include <algorithm>
#include <cstddef>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/engine/Weak.h"
#include "platform/ui/Text.h"

namespace platform::ui {

class InputField : public Component {
 public:
  enum class ContentType { Standard, Password, Email, Integer };

  ContentType contentType = ContentType::Standard;
  Weak<Text> placeholder;
  Event<const std::string&> onValueChanged;
  Event<const std::string&> onEndEdit;
  // Escape, while the field's panel is in front, fires onCancel (a search field closing its
  // results) rather than pressing a cancel button, the nearest of the two taking it.
  bool escapeCancels = false;
  Event<> onCancel;
  // What an input method is still composing at the caret: shown, not yet part of the text.
  std::string composing;

  const std::string& text() const { return text_; }
  // A new text puts the caret at its end.
  void SetText(std::string t) {
    caret_ = t.size();
    if (t == text_) return;
    text_ = std::move(t);
    onValueChanged.Invoke(text_);
  }
  void SetTextWithoutNotify(std::string t) {
    text_ = std::move(t);
    caret_ = text_.size();
  }
  // The caret as a byte offset into text(), always at the start of a UTF-8 character.
  std::size_t caret() const { return std::min(caret_, text_.size()); }
  void SetCaret(std::size_t at) {
    at = std::min(at, text_.size());
    while (at > 0 && at < text_.size() && IsContinuation(text_[at])) --at;
    caret_ = at;
  }
  // What a renderer shows: the placeholder while empty, a star per character of a password,
  // and the input method's composition at the caret.
  std::string DisplayText() const {
    if (text_.empty() && composing.empty()) return placeholder ? placeholder->text : std::string();
    if (contentType == ContentType::Password) return std::string(Characters(text_) + Characters(composing), '*');
    std::string shown = text_;
    shown.insert(caret(), composing);
    return shown;
  }
  // Where the caret stands in DisplayText() (after the composition), for a non-empty field.
  std::size_t DisplayCaret() const {
    if (contentType == ContentType::Password) return Characters(text_.substr(0, caret())) + Characters(composing);
    return caret() + composing.size();
  }

  static bool IsContinuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }
  static std::size_t Characters(const std::string& s) {
    return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char b) { return !IsContinuation(b); }));
  }

 private:
  std::string text_;
  std::size_t caret_ = 0;
};

}  // namespace platform::ui

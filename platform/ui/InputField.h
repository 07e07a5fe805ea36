#pragma once
// A one-line text input with a placeholder label shown while it is empty.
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

  const std::string& text() const { return text_; }
  void SetText(std::string t) {
    if (t == text_) return;
    text_ = std::move(t);
    onValueChanged.Invoke(text_);
  }
  void SetTextWithoutNotify(std::string t) { text_ = std::move(t); }
  // What a renderer shows: the placeholder while empty, dots for a password.
  std::string DisplayText() const {
    if (text_.empty()) return placeholder ? placeholder->text : std::string();
    return contentType == ContentType::Password ? std::string(text_.size(), '*') : text_;
  }

 private:
  std::string text_;
};

}  // namespace platform::ui

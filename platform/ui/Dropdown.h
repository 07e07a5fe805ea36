#pragma once
// A drop-down: a list of options, the chosen index and a value-changed event. The caption
// shows the chosen option's text only when it is refreshed, as on the device.
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/engine/Sprite.h"
#include "platform/engine/Weak.h"
#include "platform/ui/Text.h"

namespace platform::ui {

struct OptionData {
  std::string text;
  SpritePtr image;
  // What a bare value in `text` is about (say, a count): the open list shows it before the
  // text, so "3" reads as three of something. The text stays what code sets and reads.
  std::string hint;
};

class Dropdown : public Component {
 public:
  std::vector<OptionData> options;
  Weak<Text> captionText;
  Event<int> onValueChanged;
  bool interactable = true;

  int value() const { return value_; }
  // Clamps to the options and notifies when the value changes.
  void SetValue(int v) {
    v = Clamp(v);
    if (v == value_) return;
    value_ = v;
    RefreshShownValue();
    onValueChanged.Invoke(value_);
  }
  void SetValueWithoutNotify(int v) {
    value_ = Clamp(v);
    RefreshShownValue();
  }
  void ClearOptions() {
    options.clear();
    value_ = 0;
    RefreshShownValue();
  }
  void AddOptions(const std::vector<std::string>& texts) {
    for (const auto& t : texts) options.push_back({t, nullptr, {}});
    RefreshShownValue();
  }
  void RefreshShownValue() {
    if (Text* caption = captionText.Get())
      caption->text = value_ >= 0 && value_ < static_cast<int>(options.size())
                          ? options[static_cast<std::size_t>(value_)].text
                          : std::string();
  }
  // The chosen option's text; empty without options.
  std::string SelectedText() const {
    return value_ >= 0 && value_ < static_cast<int>(options.size()) ? options[static_cast<std::size_t>(value_)].text
                                                                    : std::string();
  }
  // Chooses the first option with that text, or the first option when none has it.
  void SelectByText(const std::string& text) {
    const int index = IndexOf(text);
    SetValue(index < 0 ? 0 : index);
  }
  // The index of the first option with that text, or -1.
  int IndexOf(const std::string& text) const {
    for (std::size_t i = 0; i < options.size(); ++i)
      if (options[i].text == text) return static_cast<int>(i);
    return -1;
  }

 private:
  int Clamp(int v) const {
    const int n = static_cast<int>(options.size());
    return n == 0 ? 0 : v < 0 ? 0 : v >= n ? n - 1 : v;
  }
  int value_ = 0;
};

}  // namespace platform::ui

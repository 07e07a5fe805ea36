#pragma once
// A drop-down's option list while it is open: which entry is highlighted, how far the list is
// scrolled, and what the keyboard and typing do to it. Where it is drawn is the renderer's
// business; this holds only what a person changed. Picking an entry sets the drop-down's
// value, which notifies only when the value changes; closing otherwise leaves it as it was.
//
// Typing jumps to the first entry that starts with the letters typed (case folded for ASCII);
// letters typed within kTypeWindow seconds of each other add up ("19" then "9" then "0" reaches
// "1990"). Times come from the caller (the engine's clock), so nothing here reads a clock.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <string_view>

#include "platform/engine/Weak.h"
#include "platform/ui/Dropdown.h"

namespace platform::ui {

class DropdownList {
 public:
  static constexpr double kTypeWindow = 1.0;
  static constexpr int kMaxVisibleRows = 6;

  enum class Key { Up, Down, PageUp, PageDown, Home, End, Pick, Close };

  bool isOpen() const { return dropdown_.Get() != nullptr; }
  Dropdown* dropdown() const { return dropdown_.Get(); }
  int highlight() const { return highlight_; }
  // The index of the first row shown, fractional while scrolled part of a row.
  float scroll() const { return scroll_; }
  int count() const {
    const Dropdown* d = dropdown_.Get();
    return d ? static_cast<int>(d->options.size()) : 0;
  }
  int visibleRows() const { return std::min(count(), kMaxVisibleRows); }

  // Opens the list of an interactable drop-down with options, its current entry highlighted
  // and in view. Answers whether it opened.
  bool Open(Dropdown& d) {
    if (!d.interactable || d.options.empty() || !d.IsActiveAndEnabled()) return false;
    dropdown_ = &d;
    highlight_ = std::clamp(d.value(), 0, count() - 1);
    scroll_ = 0;
    typed_.clear();
    ShowHighlight();
    return true;
  }
  void Close() {
    dropdown_.Reset();
    typed_.clear();
  }

  // Answers whether the key was the list's (every listed key is, while it is open).
  bool Press(Key key) {
    Dropdown* d = dropdown_.Get();
    if (!d || count() == 0) {
      Close();
      return false;
    }
    const int n = count();
    switch (key) {
      case Key::Up:
        highlight_ = std::max(0, highlight_ - 1);
        break;
      case Key::Down:
        highlight_ = std::min(n - 1, highlight_ + 1);
        break;
      case Key::PageUp:
        highlight_ = std::max(0, highlight_ - std::max(1, visibleRows() - 1));
        break;
      case Key::PageDown:
        highlight_ = std::min(n - 1, highlight_ + std::max(1, visibleRows() - 1));
        break;
      case Key::Home:
        highlight_ = 0;
        break;
      case Key::End:
        highlight_ = n - 1;
        break;
      case Key::Pick:
        Pick(highlight_);
        return true;
      case Key::Close:
        Close();
        return true;
    }
    typed_.clear();
    ShowHighlight();
    return true;
  }

  // Letters typed at `now` seconds; answers whether an entry starts with what was collected.
  bool Type(std::string_view text, double now) {
    if (!isOpen() || text.empty()) return false;
    if (typed_.empty() || now - lastTyped_ > kTypeWindow) typed_.clear();
    lastTyped_ = now;
    typed_ += Fold(text);
    int found = FirstStartingWith(typed_, 0);
    // The same letter again and again steps through the entries that start with it.
    if (found < 0 && typed_.find_first_not_of(typed_[0]) == std::string::npos) {
      found = FirstStartingWith(typed_.substr(0, 1), highlight_ + 1);
      if (found < 0) found = FirstStartingWith(typed_.substr(0, 1), 0);
    }
    if (found < 0) return false;
    highlight_ = found;
    ShowHighlight();
    return true;
  }

  // Chooses the entry (notifying when the value changes) and closes.
  void Pick(int index) {
    Dropdown* d = dropdown_.Get();
    Close();
    if (d && index >= 0 && index < static_cast<int>(d->options.size())) d->SetValue(index);
  }
  // Moves the highlight to an entry without choosing it (the pointer over it).
  void Highlight(int index) {
    if (index >= 0 && index < count()) highlight_ = index;
  }

  // Scrolls by `rows` (positive: towards the end), kept within the list.
  void ScrollRows(float rows) { scroll_ = std::clamp(scroll_ + rows, 0.0f, MaxScroll()); }
  float MaxScroll() const { return static_cast<float>(std::max(0, count() - visibleRows())); }

 private:
  static std::string Fold(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
  }
  int FirstStartingWith(const std::string& prefix, int from) const {
    const Dropdown* d = dropdown_.Get();
    if (!d) return -1;
    // An entry is found by what the list shows first: its hint where it has one.
    for (int i = std::max(0, from); i < count(); ++i) {
      const OptionData& option = d->options[static_cast<std::size_t>(i)];
      if (Fold(option.hint.empty() ? option.text : option.hint).starts_with(prefix)) return i;
    }
    return -1;
  }
  void ShowHighlight() {
    const auto h = static_cast<float>(highlight_);
    const auto rows = static_cast<float>(visibleRows());
    if (h < scroll_) scroll_ = h;
    if (h + 1 > scroll_ + rows) scroll_ = h + 1 - rows;
    scroll_ = std::clamp(scroll_, 0.0f, MaxScroll());
  }

  Weak<Dropdown> dropdown_;
  int highlight_ = 0;
  float scroll_ = 0;
  std::string typed_;
  double lastTyped_ = 0;
};

}  // namespace platform::ui

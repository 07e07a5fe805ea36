#pragma once
// Offers the pictures of the user's pictures folder in a popup when the open pick asks for
// the app's own list (no desktop file chooser answered): one row a file, chosen with a click,
// Enter or Space; the popup closed another way (Cancel, Escape) cancels the pick. The scene
// makes the popup and says what a row looks like; this fills and shows it.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Template.h"
#include "platform/engine/Weak.h"
#include "platform/nav/Popup.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"

namespace platform::gallery {

class PictureListPopup : public Component {
 public:
  Weak<nav::Popup> popup;
  // Say where the pictures come from, or why there are none: one short line each, as labels
  // do not wrap; lines beyond the text are left empty.
  std::vector<Weak<ui::Text>> messageLines;
  Weak<ui::ScrollRect> list;  // hidden while there is nothing to list
  Weak<GameObject> content;   // where the rows are made
  Template row;               // a button whose first text child takes the file's name

  // What the message says, for a folder as a person reads it ("~/Pictures").
  static std::vector<std::string> ListMessage(const std::string& folder, std::size_t more);
  static std::vector<std::string> EmptyMessage(const std::string& folder);

 protected:
  void Update() override;

 private:
  void Fill();
  std::uint64_t shownPick_ = 0;
  bool shown_ = false;
  std::vector<Weak<GameObject>> rows_;
};

}  // namespace platform::gallery

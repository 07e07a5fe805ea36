#pragma once
// What the help, reward and terms popups say: short sections, each a heading over its
// paragraphs, written for this app. The popup builders lay each heading and paragraph out as
// a label of its own.
#include <string>
#include <string_view>
#include <vector>

#include "scene/SceneKit.h"

namespace scene {

// Each section's body holds its paragraphs with "\n" between them.
struct PopupText {
  std::string title;
  std::vector<TextBlock> sections;
};

// The text of the popup fetched by `popupName`, or null for a popup that shows a message
// given at run time.
const PopupText* PopupTextFor(std::string_view popupName);

}  // namespace scene

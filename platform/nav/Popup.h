#pragma once
// A named popup: a panel shown over the screens with a list of label texts. The popup's
// own object stays active so it can always be found by name; showing and hiding switch
// its content panel.
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/engine/Weak.h"
#include "platform/ui/Text.h"

namespace platform::nav {

class Popup : public Component {
 public:
  std::string popupName;                     // the name it is fetched by
  Weak<GameObject> content;                  // switched on by Show, off by Hide
  std::vector<Weak<ui::Text>> labelTargets;  // where the label texts are drawn, in order
  Event<> onShown;

  // Replaces the label list; texts beyond the targets are kept but not drawn.
  void SetLabels(std::vector<std::string> labels);
  const std::vector<std::string>& labels() const { return labels_; }
  void Show();
  void Hide();
  bool IsShown() const { return shown_; }
  int ShowCount() const { return showCount_; }

  // The live popup of that name in the loaded scenes, or null.
  static Popup* Find(const std::string& name);
  // The popup held in `slot`, fetched by name into it first when the slot is empty or its
  // popup gone: for callers that may run before the start that fetches their popups.
  static Popup* Find(Weak<Popup>& slot, const std::string& name);

 protected:
  void Awake() override;

 private:
  void Apply();
  std::vector<std::string> labels_;
  bool shown_ = false;
  int showCount_ = 0;
};

}  // namespace platform::nav

#pragma once
// Moves between screens on named UI game events, by a table the scene defines: each event
// shows some screens and hides others. Sending an event nobody handles is logged, not lost.
#include <map>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/engine/Weak.h"

namespace platform::nav {

struct NavigationStep {
  std::vector<Weak<GameObject>> show;
  std::vector<Weak<GameObject>> hide;
  // When set, the step applies only while this screen is shown (a late event from a screen
  // the user has already left changes nothing).
  Weak<GameObject> onlyWhileShown;
};

class Navigation : public Component {
 public:
  std::map<std::string, NavigationStep> table;
  Event<const std::string&> onEvent;  // every event, handled or not

  void Handle(const std::string& eventName);
  const std::vector<std::string>& history() const { return history_; }

  // Sends `eventName` to the scene's navigation; the app's way to change screens.
  static void Send(const std::string& eventName);

 private:
  std::vector<std::string> history_;
};

}  // namespace platform::nav

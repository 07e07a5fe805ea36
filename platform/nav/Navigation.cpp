#include "platform/nav/Navigation.h"

#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"

namespace platform::nav {

void Navigation::Handle(const std::string& eventName) {
  history_.push_back(eventName);
  auto it = table.find(eventName);
  if (it == table.end()) {
    Debug::Log("Navigation: no screen change for event " + eventName);
  } else if (it->second.onlyWhileShown && !it->second.onlyWhileShown->activeInHierarchy()) {
    // Expected, not news: an event that only means something on one screen (leaving the
    // start-up screen) is also sent while another is shown.
  } else {
    // Hide first so a screen both hidden and shown ends up shown.
    const NavigationStep step = it->second;
    for (const auto& o : step.hide)
      if (GameObject* g = o.Get()) g->SetActive(false);
    for (const auto& o : step.show)
      if (GameObject* g = o.Get()) g->SetActive(true);
  }
  onEvent.Invoke(eventName);
}

void Navigation::Send(const std::string& eventName) {
  Navigation* nav = Engine::HasCurrent() ? Engine::Current().FindObjectOfType<Navigation>() : nullptr;
  if (!nav) {
    Debug::LogError("Navigation: no navigation in the scene for event " + eventName);
    return;
  }
  nav->Handle(eventName);
}

}  // namespace platform::nav

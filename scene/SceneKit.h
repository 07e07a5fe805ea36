#pragma once
// Small builders for scene content: UI elements and popups made the same way everywhere,
// so a screen's builder reads as a list of what it holds.
#include <string>
#include <vector>

#include "app/SceneNames.h"
#include "platform/engine/Engine.h"
#include "platform/nav/Popup.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

namespace scene {

namespace names = app::names;
using platform::Engine;
using platform::GameObject;
using platform::Transform;

GameObject* MakeNode(Engine& e, Transform* parent, const std::string& name);
platform::ui::Text* MakeText(Engine& e, Transform* parent, const std::string& name, const std::string& text);
// An input field with a "Placeholder" child label.
platform::ui::InputField* MakeInput(
    Engine& e, Transform* parent, const std::string& name, const std::string& placeholder,
    platform::ui::InputField::ContentType type = platform::ui::InputField::ContentType::Standard);
platform::ui::Button* MakeButton(Engine& e, Transform* parent, const std::string& name, const std::string& label);
platform::ui::Toggle* MakeToggle(Engine& e, Transform* parent, const std::string& name, bool on);
// A drop-down with a "Label" child as its caption.
platform::ui::Dropdown* MakeDropdown(Engine& e, Transform* parent, const std::string& name,
                                     const std::vector<std::string>& options);
platform::ui::Image* MakeImage(Engine& e, Transform* parent, const std::string& name);
// A popup named `name`: a "Panel" child (hidden) with `labels` text labels ("Message",
// "Message1", ...) and an "Ok" button that hides it.
platform::nav::Popup* MakePopup(Engine& e, Transform* parent, const std::string& name, int labels = 1);

// Binds a button to `f(target)`, as a scene file binds a button to a method: the binding
// holds the target weakly and does nothing once it is gone.
template <class T, class F>
void OnClick(platform::ui::Button* button, T* target, F f) {
  button->onClick.AddListener([weak = platform::Weak<T>(target), f] {
    if (T* t = weak.Get()) f(*t);
  });
}

}  // namespace scene

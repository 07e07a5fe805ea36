#include "scene/SceneKit.h"

namespace scene {

using namespace platform::ui;

GameObject* MakeNode(Engine& e, Transform* parent, const std::string& name) {
  GameObject* o = e.CreateGameObject(name, parent);
  o->AddComponent<RectTransform>();
  return o;
}

Text* MakeText(Engine& e, Transform* parent, const std::string& name, const std::string& text) {
  Text* t = MakeNode(e, parent, name)->AddComponent<Text>();
  t->text = text;
  return t;
}

InputField* MakeInput(Engine& e, Transform* parent, const std::string& name, const std::string& placeholder,
                      InputField::ContentType type) {
  GameObject* o = MakeNode(e, parent, name);
  InputField* field = o->AddComponent<InputField>();
  field->contentType = type;
  Text* ph = MakeText(e, &o->transform(), "Placeholder", placeholder);
  ph->color = platform::Color::Gray();
  field->placeholder = ph;
  return field;
}

Button* MakeButton(Engine& e, Transform* parent, const std::string& name, const std::string& label) {
  GameObject* o = MakeNode(e, parent, name);
  Button* b = o->AddComponent<Button>();
  MakeText(e, &o->transform(), "Text", label);
  return b;
}

Toggle* MakeToggle(Engine& e, Transform* parent, const std::string& name, bool on) {
  Toggle* t = MakeNode(e, parent, name)->AddComponent<Toggle>();
  t->SetIsOnWithoutNotify(on);
  return t;
}

Dropdown* MakeDropdown(Engine& e, Transform* parent, const std::string& name, const std::vector<std::string>& options) {
  GameObject* o = MakeNode(e, parent, name);
  Dropdown* d = o->AddComponent<Dropdown>();
  d->captionText = MakeText(e, &o->transform(), "Label", "");
  d->AddOptions(options);
  return d;
}

Image* MakeImage(Engine& e, Transform* parent, const std::string& name) {
  return MakeNode(e, parent, name)->AddComponent<Image>();
}

platform::nav::Popup* MakePopup(Engine& e, Transform* parent, const std::string& name, int labels) {
  GameObject* o = MakeNode(e, parent, name);
  auto* popup = o->AddComponent<platform::nav::Popup>();
  popup->popupName = name;
  GameObject* panel = MakeNode(e, &o->transform(), "Panel");
  panel->SetActive(false);
  popup->content = panel;
  for (int i = 0; i < labels; ++i)
    popup->labelTargets.emplace_back(
        MakeText(e, &panel->transform(), i == 0 ? "Message" : "Message" + std::to_string(i), ""));
  Button* ok = MakeButton(e, &panel->transform(), "Ok", "OK");
  platform::Weak<platform::nav::Popup> weak(popup);
  ok->onClick.AddListener([weak] {
    if (auto* p = weak.Get()) p->Hide();
  });
  return popup;
}

}  // namespace scene

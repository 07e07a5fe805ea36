#pragma once
// Small builders for scene content: UI elements and popups made the same way everywhere,
// so a screen's builder reads as a list of what it holds.
#include <string>
#include <vector>

#include "app/SceneNames.h"
#include "platform/engine/Engine.h"
#include "platform/nav/Popup.h"
#include "platform/render/Theme.h"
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
// A field's label above it, in the muted label size.
platform::ui::Text* MakeFieldLabel(Engine& e, Transform* parent, const std::string& name, const std::string& text);

// A message beside a field that a form refused empty: shown while the field's placeholder
// has the refused colour and the field is empty, gone once the user types.
class FieldMessage : public platform::Component {
 public:
  platform::Weak<platform::ui::InputField> field;
  platform::Weak<platform::ui::Text> label;
  std::string message;

 protected:
  void Update() override;
};
// The message label `name` for `field`, in the error text colour, under the field's parent.
FieldMessage* MakeFieldMessage(Engine& e, Transform* parent, const std::string& name, platform::ui::InputField* field,
                               const std::string& message);

platform::ui::Button* MakeButton(Engine& e, Transform* parent, const std::string& name, const std::string& label);
// Gives a button a face of its own: `fill` (clear: a text button) with its label in the
// primary colour.
void StyleButton(platform::ui::Button* b, platform::render::Rgba fill);
// A button with no fill and its label in the primary colour ("Forgot password?").
platform::ui::Button* MakeTextButton(Engine& e, Transform* parent, const std::string& name, const std::string& label);
// A button in the raised surface colour with its label in the primary colour, beside a primary one.
platform::ui::Button* MakeSecondaryButton(Engine& e, Transform* parent, const std::string& name,
                                          const std::string& label);
platform::ui::Toggle* MakeToggle(Engine& e, Transform* parent, const std::string& name, bool on);
// A drop-down with a "Label" child as its caption.
platform::ui::Dropdown* MakeDropdown(Engine& e, Transform* parent, const std::string& name,
                                     const std::vector<std::string>& options);
platform::ui::Image* MakeImage(Engine& e, Transform* parent, const std::string& name);
// A picture that is drawn clear until a sprite is set in it (whoever sets one makes it white).
platform::ui::Image* MakeClearImage(Engine& e, Transform* parent, const std::string& name);
// A square photo slot placed at (left, top): a card saying "No photo" under a clear picture,
// so a user without a photo sees an empty slot rather than a white square.
platform::ui::Image* MakePhotoSlot(Engine& e, Transform* parent, const std::string& name, float left, float top,
                                   float size);
// A popup named `name`: a "Panel" child (hidden) with `labels` text labels ("Message",
// "Message1", ...) and an "Ok" button that hides it.
platform::nav::Popup* MakePopup(Engine& e, Transform* parent, const std::string& name, int labels = 1);

// What an empty list shows in its place: a "Message" label that says why it is empty and an
// "ActionButton" that fills it. Hidden until its controller finds the list empty; the caller
// places `root` and binds the button.
struct EmptyState {
  GameObject* root = nullptr;
  platform::ui::Text* message = nullptr;
  platform::ui::Button* action = nullptr;
};
EmptyState MakeEmptyState(Engine& e, Transform* parent, const std::string& actionLabel);

// A popup named `name` that reads as a short document: its title, then each section's heading
// and paragraphs as labels of their own, and the "Ok" button that hides it.
struct TextBlock {
  std::string heading;
  std::string body;
};
platform::nav::Popup* MakeTextPopup(Engine& e, Transform* parent, const std::string& name, const std::string& title,
                                    const std::vector<TextBlock>& blocks);

// A popup named `name` whose panel holds nothing: drawn as a busy sign.
platform::nav::Popup* MakeSpinnerPopup(Engine& e, Transform* parent, const std::string& name);

// Places an element in its parent's rectangle, in canvas units with y up: the anchors (fractions
// of the parent's rectangle), the pivot (a fraction of the element's own), where the pivot
// sits relative to the anchors, and the size beyond the anchors' span.
platform::ui::RectTransform* Place(GameObject& o, platform::Vec2 anchorMin, platform::Vec2 anchorMax,
                                   platform::Vec2 pivot, platform::Vec2 position, platform::Vec2 size);
// A box measured from the parent's top left corner (units down and right).
platform::ui::RectTransform* PlaceFromTop(GameObject& o, float left, float top, float width, float height);
// A box measured from the parent's bottom left corner (units up and right), so it stays with
// the bottom edge.
platform::ui::RectTransform* PlaceFromBottom(GameObject& o, float left, float bottom, float width, float height);
// A box spanning the parent's width less `inset` on each side, `top` units below its top.
platform::ui::RectTransform* PlaceRow(GameObject& o, float top, float height,
                                      float inset = platform::render::theme::kMargin);
// The parent's whole rectangle less the given margins.
platform::ui::RectTransform* PlaceFill(GameObject& o, float left = 0, float bottom = 0, float right = 0, float top = 0);
// A list item: a slot `height` units high across the flow of its parent, the flow going on
// below it; what it holds is placed inside the slot.
platform::ui::RectTransform* PlaceInFlow(GameObject& o, float height);
template <class C>
platform::ui::RectTransform* PlaceRow(C* c, float top, float height, float inset = platform::render::theme::kMargin) {
  return PlaceRow(c->gameObject(), top, height, inset);
}
template <class C>
platform::ui::RectTransform* PlaceFromTop(C* c, float left, float top, float width, float height) {
  return PlaceFromTop(c->gameObject(), left, top, width, height);
}
template <class C>
platform::ui::RectTransform* PlaceFromBottom(C* c, float left, float bottom, float width, float height) {
  return PlaceFromBottom(c->gameObject(), left, bottom, width, height);
}
// The left edge and width of column `i` of `n` equal columns across `width` units less the
// outer margins, with the theme's gap between them.
struct Column {
  float left, width;
};
Column ColumnOf(int i, int n, float width = platform::render::theme::kCanvasWidth,
                float margin = platform::render::theme::kMargin);

// Binds a button to `f(target)`, as a scene file binds a button to a method: the binding
// holds the target weakly and does nothing once it is gone.
template <class T, class F>
void OnClick(platform::ui::Button* button, T* target, F f) {
  button->onClick.AddListener([weak = platform::Weak<T>(target), f] {
    if (T* t = weak.Get()) f(*t);
  });
}

}  // namespace scene

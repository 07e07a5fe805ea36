/*
 * Builds interface elements in code and positions them. The builders stack: each starts from a
 * bare node carrying a RectTransform, adds its component and any child labels, and hands back a
 * raw pointer that the caller goes on to configure. Placement is separate: the helpers turn their
 * own measurements into anchors, pivot, position and size, and all end in Place. Popups are an
 * outer object with a hidden panel inside, filled from the top down, so the order of creation
 * decides the order on the panel.
 */
#include "scene/SceneKit.h"

#include "app/account/FormChecks.h"

namespace scene {

using namespace platform::ui;

namespace {
constexpr float kPopupAction = 120;  // the width of a popup's action button

// The "Ok" button that hides `popup`, at the right of its own row under what the panel holds.
void AddOkButton(Engine& e, platform::nav::Popup& popup) {
  Button* ok = MakeButton(e, &popup.content.Get()->transform(), "Ok", "OK");
  // The anchors span the row's full height at its right edge, so the size adds only a width; the
  // row's own height comes from flowHeight.
  Place(ok->gameObject(), {1, 0}, {1, 1}, {1, 0.5f}, {}, {kPopupAction, 0})->flowHeight =
      platform::render::theme::kTouch;
  // It only puts the popup away: what Escape and a tap beside the popup do too.
  ok->isCancel = true;
  // Held weakly, since the listener lives in the button and must not reach a popup that has been
  // destroyed.
  platform::Weak<platform::nav::Popup> weak(&popup);
  ok->onClick.AddListener([weak] {
    if (auto* p = weak.Get()) p->Hide();
  });
}
}  // namespace

// The RectTransform is added here so that each builder's node can be handed straight to Place or
// to a component that expects one.
GameObject* MakeNode(Engine& e, Transform* parent, const std::string& name) {
  GameObject* o = e.CreateGameObject(name, parent);
  o->AddComponent<RectTransform>();
  return o;
}

// Starts at body size; callers that want another size or colour set it on the returned label
// afterwards.
Text* MakeText(Engine& e, Transform* parent, const std::string& name, const std::string& text) {
  Text* t = MakeNode(e, parent, name)->AddComponent<Text>();
  t->text = text;
  t->fontSize = platform::render::theme::kBody;
  return t;
}

InputField* MakeInput(Engine& e, Transform* parent, const std::string& name, const std::string& placeholder,
                      InputField::ContentType type) {
  GameObject* o = MakeNode(e, parent, name);
  InputField* field = o->AddComponent<InputField>();
  field->contentType = type;
  Text* ph = MakeText(e, &o->transform(), "Placeholder", placeholder);
  // FieldMessage reads this colour to tell a refused field from an untouched one, so it has to
  // differ from app::kRefusedInput.
  ph->color = platform::render::theme::ToColor(platform::render::theme::kMuted);
  field->placeholder = ph;
  return field;
}

Text* MakeFieldLabel(Engine& e, Transform* parent, const std::string& name, const std::string& text) {
  Text* t = MakeText(e, parent, name, text);
  t->fontSize = platform::render::theme::kLabel;
  t->color = platform::render::theme::ToColor(platform::render::theme::kMuted);
  return t;
}

// Derives the text afresh on each update instead of listening for events, so the form only has to
// recolour the placeholder. A destroyed field counts as not refused and clears the message.
void FieldMessage::Update() {
  Text* t = label.Get();
  if (!t) return;
  const InputField* f = field.Get();
  // With the refused colour and empty text the message shows; one typed character hides it, and
  // deleting that character brings it back if the placeholder still has the colour.
  const bool refused = f && f->text().empty() && f->placeholder && f->placeholder->color == app::kRefusedInput;
  t->text = refused ? message : "";
}

FieldMessage* MakeFieldMessage(Engine& e, Transform* parent, const std::string& name, InputField* field,
                               const std::string& message) {
  Text* t = MakeText(e, parent, name, "");
  t->fontSize = platform::render::theme::kCaption;
  t->color = platform::render::theme::ToColor(platform::render::theme::kErrorText);
  auto* m = t->gameObject().AddComponent<FieldMessage>();
  m->field = field;
  m->label = t;
  m->message = message;
  return m;
}

// Leaves the button without an Image of its own; StyleButton adds one. The label is a direct
// child, which is where StyleButton looks for it.
Button* MakeButton(Engine& e, Transform* parent, const std::string& name, const std::string& label) {
  GameObject* o = MakeNode(e, parent, name);
  Button* b = o->AddComponent<Button>();
  MakeText(e, &o->transform(), "Text", label);
  return b;
}

void StyleButton(Button* b, platform::render::Rgba fill) {
  // An existing face is reused, so a button can be restyled without gaining a second Image.
  Image* face = b->gameObject().GetComponent<Image>();
  if (!face) face = b->gameObject().AddComponent<Image>();
  face->color = platform::render::theme::ToColor(fill);
  // Only direct children are recoloured, and only those present now: a label added after this call
  // keeps its own colour.
  for (Transform* child : b->transform().children())
    if (auto* text = child->gameObject().GetComponent<Text>())
      text->color = platform::render::theme::ToColor(platform::render::theme::kPrimaryText);
}

Button* MakeTextButton(Engine& e, Transform* parent, const std::string& name, const std::string& label) {
  Button* b = MakeButton(e, parent, name, label);
  StyleButton(b, {0, 0, 0, 0});
  return b;
}

Button* MakeSecondaryButton(Engine& e, Transform* parent, const std::string& name, const std::string& label) {
  Button* b = MakeButton(e, parent, name, label);
  StyleButton(b, platform::render::theme::kSurfaceRaised);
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

Image* MakeClearImage(Engine& e, Transform* parent, const std::string& name) {
  Image* image = MakeImage(e, parent, name);
  image->color = platform::Color{1, 1, 1, 0};
  return image;
}

// The order of creation matters: card, then label, then photo, so that a picture set later covers
// the words. The photo alone bears the plain `name`; the other two carry a suffix.
Image* MakePhotoSlot(Engine& e, Transform* parent, const std::string& name, float left, float top, float size) {
  namespace theme = platform::render::theme;
  Image* slot = MakeImage(e, parent, name + "Slot");
  slot->color = theme::ToColor(theme::kSurfaceRaised);
  PlaceFromTop(slot, left, top, size, size);
  platform::ui::Text* none = MakeText(e, parent, name + "None", "No photo");
  none->fontSize = theme::kCaption;
  none->color = theme::ToColor(theme::kMuted);
  // "No photo" is about 60 units wide at the caption size: centred by hand, as texts align left.
  PlaceFromTop(none, left + (size - 60) / 2, top + (size - 20) / 2, size, 20);
  Image* photo = MakeClearImage(e, parent, name);
  PlaceFromTop(photo, left, top, size, size);
  return photo;
}

// The Popup component sits on the outer object and only the panel is deactivated, so the component
// stays active while the popup is hidden. Callers add their contents to `content`.
platform::nav::Popup* MakeSpinnerPopup(Engine& e, Transform* parent, const std::string& name) {
  GameObject* o = MakeNode(e, parent, name);
  auto* popup = o->AddComponent<platform::nav::Popup>();
  popup->popupName = name;
  GameObject* panel = MakeNode(e, &o->transform(), "Panel");
  panel->SetActive(false);
  popup->content = panel;
  return popup;
}

// The spinner popup's bare panel, given its message labels and an OK button that hides it.
platform::nav::Popup* MakePopup(Engine& e, Transform* parent, const std::string& name, int labels) {
  platform::nav::Popup* popup = MakeSpinnerPopup(e, parent, name);
  GameObject* panel = popup->content.Get();
  for (int i = 0; i < labels; ++i)
    popup->labelTargets.emplace_back(
        MakeText(e, &panel->transform(), i == 0 ? "Message" : "Message" + std::to_string(i), ""));
  // Added last so that its row comes below the labels.
  AddOkButton(e, *popup);
  return popup;
}

EmptyState MakeEmptyState(Engine& e, Transform* parent, const std::string& actionLabel) {
  namespace theme = platform::render::theme;
  EmptyState s;
  s.root = MakeNode(e, parent, "EmptyState");
  s.root->SetActive(false);
  s.message = MakeText(e, &s.root->transform(), "Message", "");
  s.message->color = theme::ToColor(theme::kMuted);
  // No inset, because the caller's placing of `root` already sets the margins. The button begins
  // at 56, 8 units under this 48-unit row, so `root` needs a height of 56 plus kTouch to enclose
  // both.
  PlaceRow(s.message, 0, 48, 0);
  s.action = MakeSecondaryButton(e, &s.root->transform(), "ActionButton", actionLabel);
  PlaceFromTop(s.action, 0, 56, 240, theme::kTouch);
  return s;
}

platform::nav::Popup* MakeTextPopup(Engine& e, Transform* parent, const std::string& name, const std::string& title,
                                    const std::vector<TextBlock>& blocks) {
  namespace theme = platform::render::theme;
  platform::nav::Popup* popup = MakeSpinnerPopup(e, parent, name);
  Transform* panel = &popup->content.Get()->transform();
  Text* heading = MakeText(e, panel, "Title", title);
  heading->fontSize = theme::kTitle;
  int i = 0;
  for (const TextBlock& block : blocks) {
    // Counts from 1, giving "Heading1" and "Body1" for the first block, unlike MakePopup, whose
    // first label has no number.
    const std::string n = std::to_string(++i);
    MakeText(e, panel, "Heading" + n, block.heading)->fontSize = theme::kHeading;
    MakeText(e, panel, "Body" + n, block.body);
  }
  AddOkButton(e, *popup);
  return popup;
}

// Can be called again on the same object to move it, as the existing RectTransform is reused.
// Where both anchors coincide on an axis, `size` is the whole extent there; where they differ, it
// is added to the span.
RectTransform* Place(GameObject& o, platform::Vec2 anchorMin, platform::Vec2 anchorMax, platform::Vec2 pivot,
                     platform::Vec2 position, platform::Vec2 size) {
  auto* rt = o.GetComponent<RectTransform>();
  if (!rt) rt = o.AddComponent<RectTransform>();
  rt->SetAnchors(anchorMin, anchorMax);
  rt->pivot = pivot;
  rt->SetAnchoredPosition(position);
  rt->SetSizeDelta(size);
  return rt;
}

RectTransform* PlaceFromTop(GameObject& o, float left, float top, float width, float height) {
  // `top` is negated because y points up: 96 units down becomes -96.
  return Place(o, {0, 1}, {0, 1}, {0, 1}, {left, -top}, {width, height});
}

RectTransform* PlaceFromBottom(GameObject& o, float left, float bottom, float width, float height) {
  return Place(o, {0, 0}, {0, 0}, {0, 0}, {left, bottom}, {width, height});
}

RectTransform* PlaceRow(GameObject& o, float top, float height, float inset) {
  // In a parent 500 wide, an inset of 20 gives a size of -40 and so a width of 460; the centred
  // pivot splits the difference evenly between the sides.
  return Place(o, {0, 1}, {1, 1}, {0.5f, 1}, {0, -top}, {-2 * inset, height});
}

RectTransform* PlaceFill(GameObject& o, float left, float bottom, float right, float top) {
  // The zero position and size are placeholders that the two offsets replace. Right and top
  // margins are negated, as they run inward from the upper right corner.
  RectTransform* rt = Place(o, {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
  rt->SetOffsetMin({left, bottom});
  rt->SetOffsetMax({-right, -top});
  return rt;
}

RectTransform* PlaceInFlow(GameObject& o, float height) {
  RectTransform* rt = Place(o, {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
  rt->flowHeight = height;
  return rt;
}

// `i` counts from 0 and `n` must be at least 1, as it is the divisor. With width 400, margin 20, a
// gap of 15 and three columns, each is (400 - 40 - 30) / 3 = 110 wide, at 20, 145 and 270; the
// last ends at 380, one margin short of the edge.
Column ColumnOf(int i, int n, float width, float margin) {
  const float gap = platform::render::theme::kGap;
  const float w = (width - 2 * margin - gap * static_cast<float>(n - 1)) / static_cast<float>(n);
  return {margin + static_cast<float>(i) * (w + gap), w};
}

}  // namespace scene

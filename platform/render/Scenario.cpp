/*
 * Turns a script of text lines into steps and plays them against the running app, stopping at the
 * first that does not hold. Parse splits the text line by line into a verb and its arguments,
 * checking only the quoting; whether a verb exists and has the right number of arguments is found
 * out when its step is run. Run hands the steps in order to RunStep, which tries the added verbs
 * first and then the built-in ones. Steps act directly on objects looked up in the current engine,
 * and app time moves only where a step advances the loop or waits on it. Added verbs must
 * therefore be in place before Run.
 */
#include "platform/render/Scenario.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <numbers>
#include <optional>
#include <sstream>

#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/nav/Navigation.h"
#include "platform/nav/Popup.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/InputField.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

namespace platform::render {
namespace {

// Splits a line into words; "double quoted" words may hold blanks, \" and \\.
Result<std::vector<std::string>> Tokenize(const std::string& line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    // Blanks at the end of the line leave nothing to read; without this the code below would index
    // past the end.
    if (i >= line.size()) break;
    std::string word;
    // A quote counts only at the start of a word: say"hi" stays one word with its quotes in it.
    if (line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char c = line[i++];
        // The character after a backslash is taken as it stands, so \" does not close the word and
        // \n gives a plain n, not a line break.
        if (c == '\\' && i < line.size()) {
          word += line[i++];
        } else if (c == '"') {
          closed = true;
          break;
        } else {
          word += c;
        }
      }
      if (!closed) return Failure("unclosed quote");
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') word += line[i++];
    }
    // A quoted word is pushed even when nothing stands between its quotes, so an argument can be
    // given as empty.
    words.push_back(word);
  }
  return words;
}

// The whole word must be a number and not negative: "1.5" and "0" pass, "1.5s" and "-1" do not.
bool ParseSeconds(const std::string& s, double& out) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && out >= 0;
}

struct VerbShape {
  // The counts leave out the verb itself; both ends are allowed.
  const char* verb;
  std::size_t minArgs, maxArgs;
};
// Each verb here needs its branch in RunStep: one without a branch would pass the checks, run
// through to the end and count as a step that held.
constexpr VerbShape kVerbs[] = {
    {"type", 1, 2},       {"toggle", 2, 2},        {"choose", 2, 2},     {"press", 1, 1},      {"advance", 1, 1},
    {"wait-popup", 1, 3}, {"wait-label", 2, 3},    {"wait-event", 1, 2}, {"expect-log", 1, 2}, {"expect-no-log", 1, 1},
    {"hide-popup", 1, 1}, {"expect-hidden", 1, 1}, {"drag", 2, 2},       {"tap", 1, 1},
};

// How long a drag is held before it is let go: long enough for a frame to see it.
constexpr double kDragHold = 0.1;

float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Where `camera` shows the world point `at`, in pixels from the bottom left of the Input
// screen: the inverse of its ScreenPointToRay; nothing when the point is not in front of it.
std::optional<Vec2> ScreenPointOf(const Camera& camera, Vec3 at) {
  const Vec3 seen = at - camera.transform().position();
  const double ahead = Dot(seen, camera.forward());
  // Also keeps a distance of zero or less out of the divisions below, as long as the near plane is
  // not negative.
  if (ahead <= camera.nearClipPlane) return std::nullopt;
  const double width = Input::screenWidth();
  const double height = Input::screenHeight();
  // fieldOfView is the full vertical angle in degrees, so dividing by 360 halves it as well: 60
  // degrees gives the tangent of 30, about 0.577.
  const double tanHalf = std::tan(camera.fieldOfView * std::numbers::pi / 360.0);
  // Both offsets come out as -1 to 1 across the view. The horizontal half-angle's tangent is the
  // vertical one times the aspect ratio, hence the extra factor here.
  const double sideways = Dot(seen, camera.right()) / ahead / (tanHalf * (width / height));
  const double upwards = Dot(seen, camera.up()) / ahead / tanHalf;
  // Moves -1..1 to 0..size: 0.5 on a screen 800 wide gives 1.5 / 2 * 800 = 600. A point outside
  // the view gives a pixel outside the screen, which the caller has to deal with.
  return Vec2{static_cast<float>((sideways + 1) / 2 * width), static_cast<float>((upwards + 1) / 2 * height)};
}

// The control of type T on the object at `path`; never null on success.
template <class T>
Result<T*> ComponentAt(const std::string& path) {
  GameObject* o = Engine::Current().Find(path);
  if (!o) return Failure("no object at " + path);
  T* c = o->GetComponent<T>();
  if (!c) return Failure(path + " has no such control");
  return c;
}

// `index` is the timeout's place among the arguments; a step that leaves it out gets
// kDefaultTimeout. Since places are fixed, a wait-popup timeout can only follow a text.
double TimeoutArg(const ScenarioStep& s, std::size_t index) {
  double t = Scenario::kDefaultTimeout;
  if (s.args.size() > index) ParseSeconds(s.args[index], t);
  return t;
}

// Only the popup's first label is matched and reported; a popup without labels reads as empty.
std::string PopupText(const nav::Popup& p) { return p.labels().empty() ? std::string() : p.labels().front(); }

}  // namespace

Result<Scenario> Scenario::Parse(const std::string& text, const std::string& name) {
  Scenario out;
  out.name_ = name;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Skipped lines are counted too, so that a failure names the line as an editor shows it.
    ++number;
    // getline leaves the carriage return of a Windows line end, which would otherwise stick to the
    // last word.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto first = line.find_first_not_of(" \t");
    // A # starts a comment only as the first character after blanks; further on it belongs to a
    // word. Blank lines stop here as well, so a line that goes on has at least one word.
    if (first == std::string::npos || line[first] == '#') continue;
    Result<std::vector<std::string>> words = Tokenize(line);
    if (!words) return Failure(name + ":" + std::to_string(number) + ": " + words.error());
    // For example, wait-popup Shop "Not enough" 5 gives the verb wait-popup and the arguments
    // Shop, Not enough and 5.
    ScenarioStep step{number, words->front(), {words->begin() + 1, words->end()}, line.substr(first)};
    out.steps_.push_back(std::move(step));
  }
  return out;
}

Result<Scenario> Scenario::Load(const std::string& path) {
  std::ifstream in(path);
  if (!in) return Failure("cannot read scenario " + path);
  std::stringstream buf;
  buf << in.rdbuf();
  // The path serves as the scenario's name, so failures begin with path:line.
  return Parse(buf.str(), path);
}

void Scenario::AddVerb(const std::string& verb, int minArgs, CustomVerb handler) {
  // Adding a verb again replaces its earlier handler.
  custom_[verb] = Custom{minArgs, std::move(handler)};
}

Result<std::size_t> Scenario::Run(MainLoop& loop, const Debug::Capture& log) const {
  std::size_t stepsRun = 0;
  for (const auto& step : steps_) {
    if (const Result<void> held = RunStep(step, loop, log); !held)
      return Failure(name_ + ":" + std::to_string(step.line) + ": " + step.source + ": " + held.error());
    ++stepsRun;
  }
  return stepsRun;
}

Result<void> Scenario::RunStep(const ScenarioStep& s, MainLoop& loop, const Debug::Capture& log) const {
  // Looked up before the built-in verbs, so an added verb of the same name takes the built-in
  // one's place. It has only a lower bound on its arguments; the handler judges any extra ones.
  if (auto it = custom_.find(s.verb); it != custom_.end()) {
    if (static_cast<int>(s.args.size()) < it->second.minArgs) return Failure("too few arguments");
    return it->second.handler(s.args);
  }
  const VerbShape* shape = nullptr;
  for (const auto& v : kVerbs)
    if (s.verb == v.verb) shape = &v;
  if (!shape) return Failure("unknown step '" + s.verb + "'");
  if (s.args.size() < shape->minArgs || s.args.size() > shape->maxArgs) return Failure("wrong number of arguments");

  if (s.verb == "type") {
    const Result<ui::InputField*> found = ComponentAt<ui::InputField>(s.args[0]);
    if (!found) return Failure(found.error());
    ui::InputField* field = *found;
    if (!field->IsActiveAndEnabled()) return Failure("the field is not shown");
    field->SetText(s.args.size() > 1 ? s.args[1] : "");
    // Setting the text is followed by the end-of-edit event, so that listeners waiting for the
    // typing to finish run too.
    field->onEndEdit.Invoke(field->text());
  } else if (s.verb == "toggle") {
    const Result<ui::Toggle*> found = ComponentAt<ui::Toggle>(s.args[0]);
    if (!found) return Failure(found.error());
    ui::Toggle* toggle = *found;
    if (s.args[1] != "on" && s.args[1] != "off") return Failure("say on or off");
    if (!toggle->IsActiveAndEnabled() || !toggle->interactable) return Failure("the toggle cannot be switched now");
    toggle->SetIsOn(s.args[1] == "on");
  } else if (s.verb == "choose") {
    const Result<ui::Dropdown*> found = ComponentAt<ui::Dropdown>(s.args[0]);
    if (!found) return Failure(found.error());
    ui::Dropdown* dropdown = *found;
    if (!dropdown->IsActiveAndEnabled() || !dropdown->interactable) return Failure("the drop-down cannot be used now");
    // An option's label goes before its position. With the options Red, Green and Blue, "2"
    // matches no label and so picks Blue, counting from 0, while "3" fails; an option labelled "2"
    // would be picked by that label.
    int index = dropdown->IndexOf(s.args[1]);
    if (index < 0) {
      auto r = std::from_chars(s.args[1].data(), s.args[1].data() + s.args[1].size(), index);
      if (r.ec != std::errc() || index < 0 || index >= static_cast<int>(dropdown->options.size()))
        return Failure("no option '" + s.args[1] + "'");
    }
    dropdown->SetValue(index);
  } else if (s.verb == "press") {
    const Result<ui::Button*> found = ComponentAt<ui::Button>(s.args[0]);
    if (!found) return Failure(found.error());
    ui::Button* button = *found;
    // Press itself answers whether the button could be pressed, so there is no check before it.
    if (!button->Press()) return Failure("the button is not shown or not interactable");
  } else if (s.verb == "drag") {
    const Result<ui::ScrollRect*> found = ComponentAt<ui::ScrollRect>(s.args[0]);
    if (!found) return Failure(found.error());
    ui::ScrollRect* list = *found;
    if (!list->IsActiveAndEnabled()) return Failure("the list is not shown");
    float delta = 0;
    const std::string& text = s.args[1];
    auto r = std::from_chars(text.data(), text.data() + text.size(), delta);
    // A distance may be negative, unlike a time: "-40.5" is taken, "40px" and "+40" are not.
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return Failure("not a distance");
    list->Drag(delta);
    // The frames held may destroy the list (a screen that closes); a dead one needs no release.
    const Weak<ui::ScrollRect> held(list);
    loop.Advance(kDragHold);
    if (ui::ScrollRect* still = held.Get()) still->EndDrag();
  } else if (s.verb == "tap") {
    // A finger on a world object where the main camera shows it: down for a frame, then up.
    GameObject* object = Engine::Current().Find(s.args[0]);
    if (!object) return Failure("no object at " + s.args[0]);
    if (!object->activeInHierarchy()) return Failure("the object is not shown");
    const Camera* camera = Camera::main();
    if (!camera) return Failure("no main camera");
    const std::optional<Vec2> centre = ScreenPointOf(*camera, object->transform().position());
    if (!centre) return Failure("the object is behind the camera");
    // A person taps what shows of an object whose centre lies past the screen's edge; whether
    // the tap meets it is for the object's own code to find, as with a finger.
    const Vec2 point{std::clamp(centre->x, 0.0f, static_cast<float>(Input::screenWidth() - 1)),
                     std::clamp(centre->y, 0.0f, static_cast<float>(Input::screenHeight() - 1))};
    // The position is set before the button, so that the press belongs to this point. On a screen
    // 540 wide, a centre at x = 600 is tapped at 539.
    Input::SetMousePosition(point);
    Input::SetMouseButton(0, true);
    Input::SetMouseButton(0, false);
    loop.Advance(kDragHold);
  } else if (s.verb == "advance") {
    double seconds = 0;
    if (!ParseSeconds(s.args[0], seconds)) return Failure("not a number of seconds");
    loop.Advance(seconds);
  } else if (s.verb == "wait-popup") {
    const std::string& name = s.args[0];
    const std::string want = s.args.size() > 1 ? s.args[1] : "";
    // The popup is looked up anew at each check, since it may come into being, or go, while the
    // loop runs.
    auto holds = [&] {
      nav::Popup* p = nav::Popup::Find(name);
      return p && p->IsShown() && PopupText(*p).find(want) != std::string::npos;
    };
    if (!loop.RunUntil(holds, TimeoutArg(s, 2))) {
      // The wait ran out: one more look tells apart a popup that is missing, one that is hidden
      // and one that shows another text.
      nav::Popup* p = nav::Popup::Find(name);
      if (!p) return Failure("no popup " + name);
      return Failure(p->IsShown() ? "the popup shows \"" + PopupText(*p) + "\"" : "the popup is not shown");
    }
  } else if (s.verb == "hide-popup" || s.verb == "expect-hidden") {
    nav::Popup* p = nav::Popup::Find(s.args[0]);
    if (!p) return Failure("no popup " + s.args[0]);
    if (s.verb == "expect-hidden" && p->IsShown()) return Failure("the popup shows \"" + PopupText(*p) + "\"");
    p->Hide();
  } else if (s.verb == "wait-label") {
    // A missing object or one without a text counts as not there yet, not as a failure; only after
    // the timeout is it reported as such. Part of the label's text is enough to match.
    auto holds = [&] {
      const Result<ui::Text*> text = ComponentAt<ui::Text>(s.args[0]);
      return text && (*text)->text.find(s.args[1]) != std::string::npos;
    };
    if (!loop.RunUntil(holds, TimeoutArg(s, 2))) {
      const Result<ui::Text*> text = ComponentAt<ui::Text>(s.args[0]);
      if (!text) return Failure(text.error());
      return Failure("the label reads \"" + (*text)->text + "\"");
    }
  } else if (s.verb == "wait-event") {
    // The whole history is searched, so an event sent before this step began satisfies it at once.
    // The name must match in full.
    auto holds = [&] {
      auto* navigation = Engine::Current().FindObjectOfType<nav::Navigation>();
      if (!navigation) return false;
      for (const auto& e : navigation->history())
        if (e == s.args[0]) return true;
      return false;
    };
    if (!loop.RunUntil(holds, TimeoutArg(s, 1))) return Failure("the event was not sent");
  } else if (s.verb == "expect-log") {
    // Despite its name this waits: app time runs until the line turns up or the timeout is
    // reached.
    if (!loop.RunUntil([&] { return log.Contains(s.args[0]); }, TimeoutArg(s, 1)))
      return Failure("no log line holds \"" + s.args[0] + "\"");
  } else if (s.verb == "expect-no-log") {
    // Looks once, at this moment, and lets no time pass; a line logged later goes unnoticed, so a
    // step that lets the app work belongs before it.
    if (log.Contains(s.args[0])) return Failure("a log line holds \"" + s.args[0] + "\"");
  }
  return {};
}

}  // namespace platform::render

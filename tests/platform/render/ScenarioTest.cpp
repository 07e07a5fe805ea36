#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/engine/Camera.h"
#include "platform/engine/Collider.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/render/Scenario.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"

namespace platform::render {
namespace {

TEST(ScenarioParse, SkipsBlanksAndCommentsAndKeepsQuotedWordsWhole) {
  const Result<Scenario> parsed = Scenario::Parse(
      "# a comment\n\n  press Form/Send\r\n\ttype Form/Name \"Nour \\\"N\\\" H\\\\\" \n wait-label A \"\" 2\n", "t");
  ASSERT_TRUE(parsed) << parsed.error();
  const std::vector<ScenarioStep>& steps = parsed->steps();
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[0].line, 3);
  EXPECT_EQ(steps[0].verb, "press");
  EXPECT_EQ(steps[0].args, std::vector<std::string>{"Form/Send"});
  EXPECT_EQ(steps[0].source, "press Form/Send");
  EXPECT_EQ(steps[1].line, 4);
  EXPECT_EQ(steps[1].args, (std::vector<std::string>{"Form/Name", "Nour \"N\" H\\"}));
  EXPECT_EQ(steps[2].args, (std::vector<std::string>{"A", "", "2"}));
}

TEST(ScenarioParse, AMalformedOrMissingFileNamesWhere) {
  const Result<Scenario> unclosed = Scenario::Parse("advance 1\n\ntype Form/Name \"open\n", "t.scenario");
  EXPECT_FALSE(unclosed);
  EXPECT_EQ(unclosed.error(), "t.scenario:3: unclosed quote");

  const std::string missing = (std::filesystem::temp_directory_path() / "wm-no-such.scenario").string();
  const Result<Scenario> unread = Scenario::Load(missing);
  EXPECT_FALSE(unread);
  EXPECT_EQ(unread.error(), "cannot read scenario " + missing);
}

TEST(ScenarioParse, LoadNamesStepsByTheFilePath) {
  std::string pattern = (std::filesystem::temp_directory_path() / "wm-scenario-XXXXXX").string();
  const int fd = mkstemp(pattern.data());
  ASSERT_GE(fd, 0);
  close(fd);
  std::ofstream(pattern) << "advance 1\nadvance \"x\n";
  const Result<Scenario> loaded = Scenario::Load(pattern);
  std::filesystem::remove(pattern);
  EXPECT_FALSE(loaded);
  EXPECT_EQ(loaded.error(), pattern + ":2: unclosed quote");
}

// What a list's own code sees of a drag: the lowest scrollbar value at the end of a frame.
class LowestValue : public Component {
 public:
  Weak<ui::ScrollRect> list;
  float lowest = 1;

 protected:
  void LateUpdate() override {
    if (ui::ScrollRect* l = list.Get()) lowest = std::min(lowest, l->verticalNormalizedPosition());
  }
};

// A form with a button, a label and a scroll list, and a step of the embedding program's own.
class ScenarioRun : public ::testing::Test {
 protected:
  void SetUp() override {
    GameObject* form = engine.CreateGameObject("Form");
    GameObject* list = engine.CreateGameObject("List", &form->transform());
    scroll = list->AddComponent<ui::ScrollRect>();
    scroll->verticalScrollbar = engine.CreateGameObject("Bar", &list->transform())->AddComponent<ui::Scrollbar>();
    watcher = list->AddComponent<LowestValue>();
    watcher->list = scroll;
    GameObject* send = engine.CreateGameObject("Send", &form->transform());
    send->AddComponent<ui::Button>()->onClick.AddListener([this] { ++presses; });
    engine.CreateGameObject("Label", &form->transform())->AddComponent<ui::Text>()->text = "ready";
  }
  Result<std::size_t> Play(const std::string& text) {
    Result<Scenario> parsed = Scenario::Parse(text, "t.scenario");
    if (!parsed) return Failure(parsed.error());
    parsed->AddVerb("pick", 1, [](const std::vector<std::string>& args) -> Result<void> {
      if (args[0] == "missing.png") return Failure("no file missing.png");
      return {};
    });
    return parsed->Run(loop, log);
  }

  Engine engine;
  MainLoop loop{engine, MainLoopSettings{1.0 / 30, 0}};
  Debug::Capture log;
  int presses = 0;
  ui::ScrollRect* scroll = nullptr;
  LowestValue* watcher = nullptr;
};

// A drag is held for a frame or more and then let go: a pull past the end is seen below 0 by
// the list's own code and springs back to the end.
TEST_F(ScenarioRun, ADragIsSeenWhileHeldAndSpringsBackPastTheEnd) {
  const struct {
    const char* steps;
    float lowestBelow;  // the value the frames saw is under this
    float after;
  } cases[] = {
      {"drag Form/List -0.5", 0.51f, 0.5f},   // within the list: it stays where it was dragged
      {"drag Form/List -1.6", -0.29f, 0.0f},  // 0.6 past the end stretches 0.3
      {"drag Form/List -9", -ui::Scrollbar::kMaxStretch + 0.01f, 0.0f},  // the stretch has a limit
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.steps);
    scroll->SetVerticalNormalizedPosition(1);
    watcher->lowest = 1;
    const Result<std::size_t> run = Play(c.steps);
    ASSERT_TRUE(run) << run.error();
    EXPECT_LT(watcher->lowest, c.lowestBelow);
    EXPECT_GE(watcher->lowest, -ui::Scrollbar::kMaxStretch);
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), c.after);
  }
}

TEST_F(ScenarioRun, EveryStepHoldsAndIsCounted) {
  const Result<std::size_t> run = Play("press Form/Send\nwait-label Form/Label ready 1\npick photo.png\n");
  ASSERT_TRUE(run) << run.error();
  EXPECT_EQ(*run, 3u);
  EXPECT_EQ(presses, 1);
}

// The first step that does not hold stops the run; the failure names the file, the line, the
// step as written and why.
TEST_F(ScenarioRun, TheFirstFailingStepStopsTheRunAndIsNamed) {
  const struct {
    const char* step;
    std::string why;
  } cases[] = {
      {"press Nowhere", "no object at Nowhere"},
      {"press Form/Label", "Form/Label has no such control"},
      {"wait-label Form/Label gone 0.1", "the label reads \"ready\""},
      {"wait-label Form/Nothing ready 0.1", "no object at Form/Nothing"},
      {"pick missing.png", "no file missing.png"},
      {"pick", "too few arguments"},
      {"jump Form/Send", "unknown step 'jump'"},
      {"press", "wrong number of arguments"},
      {"drag Form/Label -1", "Form/Label has no such control"},
      {"drag Form/List far", "not a distance"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    presses = 0;
    const Result<std::size_t> run = Play("advance 0\n" + std::string(c.step) + "\npress Form/Send\n");
    EXPECT_FALSE(run);
    EXPECT_EQ(run.error(), "t.scenario:2: " + std::string(c.step) + ": " + c.why);
    EXPECT_EQ(presses, 0) << "a step after the failing one ran";
  }
}

// What a world object's own code sees of a tap: the frames the pointer went down on it, by
// the main camera's ray through the pointer, and whether it was still held at the end.
class TapSeen : public Component {
 public:
  int downsOnMe = 0;
  int downsElsewhere = 0;
  bool held = false;

 protected:
  void Update() override {
    held = Input::GetMouseButton(0);
    if (!Input::GetMouseButtonDown(0)) return;
    RaycastHit hit;
    const bool met = Physics::Raycast(Camera::main()->ScreenPointToRay(Input::mousePosition()), hit);
    ++(met && &hit.collider->gameObject() == &gameObject() ? downsOnMe : downsElsewhere);
  }
};

// A tap finds the object where a turned camera shows it (at the screen's edge when its centre
// lies just past it), goes down once and is let go; an object behind the camera, hidden or
// missing, or no camera at all, stops the run.
TEST_F(ScenarioRun, ATapGoesDownOnceOnTheObjectWhereTheCameraShowsIt) {
  Input::Reset();
  Input::SetScreenSize(540, 960);
  GameObject* eye = engine.CreateGameObject("Eye");
  eye->SetTag(Camera::kMainCameraTag);
  eye->transform().localPosition = {3, 1.5f, -2};
  eye->transform().localEulerAngles = {12, 35, 0};
  auto* camera = eye->AddComponent<Camera>();
  GameObject* world = engine.CreateGameObject("World");
  auto place = [&](const char* name, float ahead, float right, float up) {
    GameObject* o = engine.CreateGameObject(name, &world->transform());
    o->transform().SetPosition(eye->transform().position() + camera->forward() * ahead + camera->right() * right +
                               camera->up() * up);
    o->AddComponent<SphereCollider>()->radius = 0.3f;
    return o->AddComponent<TapSeen>();
  };
  TapSeen* nearLeft = place("NearLeft", 6, -1.4f, 2.5f);
  TapSeen* farRight = place("FarRight", 40, 12, -9);
  // Its centre lies a little past the left edge; the edge of the screen still meets it.
  TapSeen* pastTheEdge = place("PastTheEdge", 10, -3.35f, 0);
  place("Behind", -5, 0, 0);
  place("Hidden", 8, 0, 0)->gameObject().SetActive(false);

  for (TapSeen* target : {nearLeft, farRight, pastTheEdge}) {
    SCOPED_TRACE(target->gameObject().name());
    for (TapSeen* t : {nearLeft, farRight, pastTheEdge}) t->downsOnMe = t->downsElsewhere = 0;
    const Result<std::size_t> run = Play("tap World/" + target->gameObject().name() + "\n");
    ASSERT_TRUE(run) << run.error();
    EXPECT_EQ(target->downsOnMe, 1);
    EXPECT_EQ(target->downsElsewhere, 0);
    EXPECT_FALSE(target->held);
    EXPECT_EQ(nearLeft->downsOnMe + farRight->downsOnMe + pastTheEdge->downsOnMe, 1) << "another object was tapped too";
  }

  const struct {
    const char* step;
    std::string why;
  } cases[] = {
      {"tap World/Behind", "the object is behind the camera"},
      {"tap World/Hidden", "the object is not shown"},
      {"tap World/Nowhere", "no object at World/Nowhere"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    const Result<std::size_t> run = Play(c.step);
    ASSERT_FALSE(run);
    EXPECT_EQ(run.error(), "t.scenario:1: " + std::string(c.step) + ": " + c.why);
  }
  camera->SetEnabled(false);
  const Result<std::size_t> blind = Play("tap World/NearLeft");
  ASSERT_FALSE(blind);
  EXPECT_EQ(blind.error(), "t.scenario:1: tap World/NearLeft: no main camera");
  Input::Reset();
}

}  // namespace
}  // namespace platform::render

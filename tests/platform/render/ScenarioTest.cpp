#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/render/Scenario.h"
#include "platform/ui/Button.h"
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

// A form with a button and a label, and a step of the embedding program's own.
class ScenarioRun : public ::testing::Test {
 protected:
  void SetUp() override {
    GameObject* form = engine.CreateGameObject("Form");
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
};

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

}  // namespace
}  // namespace platform::render

#pragma once
// A scenario: a text file of steps that drive the app as a person would (type, toggle,
// choose, press), let app time pass, and check what the screen and the log show. Objects
// are addressed by their path in the scene. The first step that does not hold stops the run
// with a message naming it.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/engine/Debug.h"
#include "platform/render/MainLoop.h"

namespace platform::render {

struct ScenarioStep {
  int line = 0;
  std::string verb;
  std::vector<std::string> args;
  std::string source;  // the line as written
};

struct ScenarioResult {
  bool ok = true;
  std::string message;  // "file:line: step: why" when a step failed
  int stepsRun = 0;
};

class Scenario {
 public:
  // Parses; false with `error` naming the line when the text is malformed.
  static bool Parse(const std::string& text, const std::string& name, Scenario& out, std::string& error);
  static bool Load(const std::string& path, Scenario& out, std::string& error);

  // A step the embedding program adds (picking a file, say): returns an error text or "".
  using CustomVerb = std::function<std::string(const std::vector<std::string>& args)>;
  void AddVerb(const std::string& verb, int minArgs, CustomVerb handler);

  ScenarioResult Run(MainLoop& loop, const Debug::Capture& log) const;
  const std::vector<ScenarioStep>& steps() const { return steps_; }

  static constexpr double kDefaultTimeout = 10;

 private:
  std::string RunStep(const ScenarioStep& step, MainLoop& loop, const Debug::Capture& log) const;
  std::string name_;
  std::vector<ScenarioStep> steps_;
  struct Custom {
    int minArgs;
    CustomVerb handler;
  };
  std::map<std::string, Custom> custom_;
};

}  // namespace platform::render

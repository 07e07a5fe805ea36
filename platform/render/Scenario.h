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
#include "platform/engine/Result.h"
#include "platform/render/MainLoop.h"

namespace platform::render {

struct ScenarioStep {
  int line = 0;
  std::string verb;
  std::vector<std::string> args;
  std::string source;  // the line as written
};

class Scenario {
 public:
  // The steps of `text`, or a failure naming the line ("name:line: why") when it is malformed.
  static Result<Scenario> Parse(const std::string& text, const std::string& name);
  static Result<Scenario> Load(const std::string& path);

  // A step the embedding program adds (picking a file, say); its failure text says why the
  // step does not hold.
  using CustomVerb = std::function<Result<void>(const std::vector<std::string>& args)>;
  void AddVerb(const std::string& verb, int minArgs, CustomVerb handler);

  // Plays the steps in order: the number of steps run, or "file:line: step: why" for the
  // first one that did not hold.
  Result<std::size_t> Run(MainLoop& loop, const Debug::Capture& log) const;
  const std::vector<ScenarioStep>& steps() const { return steps_; }

  static constexpr double kDefaultTimeout = 10;

 private:
  Result<void> RunStep(const ScenarioStep& step, MainLoop& loop, const Debug::Capture& log) const;
  std::string name_;
  std::vector<ScenarioStep> steps_;
  struct Custom {
    int minArgs;
    CustomVerb handler;
  };
  std::map<std::string, Custom> custom_;
};

}  // namespace platform::render

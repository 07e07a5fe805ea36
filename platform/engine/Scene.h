#pragma once
// A loaded scene: a name and the root objects built into it. Scenes are registered with the
// engine as builders and loaded by name; objects kept across loads live in a scene of their own.
#include <functional>
#include <string>

namespace platform {

class Engine;

class Scene {
 public:
  explicit Scene(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

// Builds a scene's content under the engine; the engine wakes everything once it returns.
using SceneBuilder = std::function<void(Engine&)>;

}  // namespace platform

#pragma once
// A template is a builder: it creates an object tree under `parent` and returns the root.
// Cards and markers are made from templates with Engine::Instantiate.
#include <functional>

namespace platform {

class GameObject;
class Transform;

using Template = std::function<GameObject*(Transform* parent)>;

}  // namespace platform

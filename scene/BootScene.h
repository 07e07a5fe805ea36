#pragma once
// The app's one scene: the shared controllers, the screens, the named popups and the
// navigation table that moves between the screens.
#include "app/SceneNames.h"
#include "platform/engine/Engine.h"

namespace scene {

inline constexpr const char* kBootScene = app::names::scene::kBoot;

void BuildBootScene(platform::Engine& engine);
// Registers every scene of the app with the engine.
void RegisterScenes(platform::Engine& engine);

}  // namespace scene

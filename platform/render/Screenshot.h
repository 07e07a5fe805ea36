#pragma once
// A picture of what the app shows now, written as a PNG: for scenarios, reports and people
// looking at a headless run.
#include <string>

#include "platform/engine/Engine.h"
#include "platform/engine/Result.h"
#include "platform/render/Renderer.h"

namespace platform::render {

// Renders the engine's scene at width x height and writes it to `path`.
Result<void> Screenshot(const Engine& engine, const std::string& path, int width = Renderer::kDefaultWidth,
                        int height = Renderer::kDefaultHeight);
// Writes the renderer's last picture to `path`.
Result<void> WritePng(const Renderer& renderer, const std::string& path);

}  // namespace platform::render

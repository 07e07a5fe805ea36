#pragma once
// A small canvas built with the scene's own helpers ("Canvas/Screens/<screen>",
// "Canvas/Popups/<name>") and handed to the renderer as its view, a renderer of a phone's size,
// and pixel readers for the checks.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <ostream>

#include "platform/engine/Engine.h"
#include "platform/render/Renderer.h"
#include "platform/render/SceneView.h"
#include "scene/SceneKit.h"

namespace rendertest {

using platform::GameObject;
using platform::Transform;
using platform::render::PixelRect;
using platform::render::Renderer;
using platform::render::UiRow;

struct Pixel {
  int r = 0, g = 0, b = 0;
  int Sum() const { return r + g + b; }
  friend bool operator==(Pixel, Pixel) = default;
};

inline std::ostream& operator<<(std::ostream& os, Pixel p) {
  return os << "rgb(" << p.r << "," << p.g << "," << p.b << ")";
}

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    canvas = scene::MakeNode(engine, nullptr, "Canvas");
    view = canvas->AddComponent<platform::render::SceneView>();
    screens = &scene::MakeNode(engine, &canvas->transform(), "Screens")->transform();
    popups = &scene::MakeNode(engine, &canvas->transform(), "Popups")->transform();
  }

  Transform* Screen(const std::string& name, bool shown = true) {
    GameObject* s = scene::MakeNode(engine, screens, name);
    s->SetActive(shown);
    return &s->transform();
  }

  SDL_Surface* Draw() {
    engine.Tick(1.0 / 30);  // Start runs, as before the first frame a person sees
    return renderer.Render(engine);
  }

  Pixel At(int x, int y) const {
    SDL_Surface* s = renderer.surface();
    const auto* row = static_cast<const Uint8*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch;
    Uint32 value;
    std::memcpy(&value, row + static_cast<std::ptrdiff_t>(x) * 4, 4);
    Uint8 r, g, b;
    SDL_GetRGB(value, s->format, &r, &g, &b);
    return {r, g, b};
  }

  // Pixels in `box` for which `pred` holds.
  template <class P>
  int Count(PixelRect box, P pred) const {
    int n = 0;
    for (int y = box.y; y < box.y + box.height; ++y)
      for (int x = box.x; x < box.x + box.width; ++x)
        if (pred(At(x, y))) ++n;
    return n;
  }

  const UiRow* RowOf(const GameObject* o) const {
    for (const UiRow& row : renderer.layout().rows())
      if (row.object.Get() == o) return &row;
    return nullptr;
  }

  platform::Engine engine;
  Renderer renderer;
  GameObject* canvas = nullptr;
  platform::render::SceneView* view = nullptr;
  Transform* screens = nullptr;
  Transform* popups = nullptr;
};

}  // namespace rendertest

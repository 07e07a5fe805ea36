#include "platform/render/Screenshot.h"

#include <fstream>

#include "platform/engine/ImageCodec.h"

namespace platform::render {

std::string WritePng(const Renderer& renderer, const std::string& path) {
  if (!renderer.ok()) return "screenshot: no picture of " + std::to_string(renderer.width()) + "x" +
                             std::to_string(renderer.height()) + " pixels can be made";
  const Result<std::vector<std::uint8_t>> png = EncodePng(renderer.ToTexture());
  if (!png) return "screenshot: the picture could not be encoded";
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return "screenshot: cannot write " + path;
  out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
  out.close();
  if (!out) return "screenshot: writing " + path + " failed";
  return {};
}

std::string Screenshot(const Engine& engine, const std::string& path, int width, int height) {
  Renderer renderer(width, height);
  renderer.Render(engine);
  return WritePng(renderer, path);
}

}  // namespace platform::render

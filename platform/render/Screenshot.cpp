/*
 * Screenshot builds a renderer for one picture, draws the engine's scene and passes it to
 * WritePng, which encodes the surface and replaces the file at the path.
 */
#include "platform/render/Screenshot.h"

#include <fstream>

#include "platform/engine/ImageCodec.h"

namespace platform::render {

Result<void> WritePng(const Renderer& renderer, const std::string& path) {
  if (!renderer.ok())
    return Failure("screenshot: no picture of " + std::to_string(renderer.width()) + "x" +
                   std::to_string(renderer.height()) + " pixels can be made");
  const Result<std::vector<std::uint8_t>> png = EncodePng(renderer.ToTexture());
  if (!png) return Failure("screenshot: the picture could not be encoded");
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return Failure("screenshot: cannot write " + path);
  out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
  // Closed before the last check, because buffered bytes may reach the disk only now and a failure
  // then shows in the stream's state.
  out.close();
  if (!out) return Failure("screenshot: writing " + path + " failed");
  return {};
}

Result<void> Screenshot(const Engine& engine, const std::string& path, int width, int height) {
  Renderer renderer(width, height);
  // The result can be ignored: WritePng tests for a missing surface itself.
  renderer.Render(engine);
  return WritePng(renderer, path);
}

}  // namespace platform::render

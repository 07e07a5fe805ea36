/*
 * Turns the setting's text into a camera source. Parse splits it into a kind, a target and an
 * optional size or rate, and both CheckSetting and Open go through it, so they agree on which
 * forms are valid. Only Open goes on to the device or files, and its errors come back as text from
 * whichever step failed.
 */
#include "platform/device/CameraService.h"

#include <charconv>
#include <cmath>
#include <system_error>
#include <utility>

#include "platform/device/CameraFileSource.h"
#include "platform/device/CameraV4l2Source.h"
#include "platform/engine/NumberText.h"

namespace platform::device {
namespace {

// The defaults stand when the setting has no suffix; the size matters to v4l2 alone and the rate
// to folder alone.
struct ParsedSetting {
  std::string kind;    // v4l2, folder or image
  std::string target;  // the device, folder or file
  int width = CameraV4l2Source::kDefaultWidth;
  int height = CameraV4l2Source::kDefaultHeight;
  double framesPerSecond = CameraFileSource::kDefaultFramesPerSecond;
};

Failure Unknown(const std::string& setting, const std::string& why) {
  return Failure("cannot use the camera setting " + setting + " (" + why +
                 "; v4l2:DEVICE[@WIDTHxHEIGHT], folder:DIR[@FPS] or image:FILE)");
}

// Only the first colon splits, so a target may contain more of them. For example, folder:/pics@2@5
// gives the folder /pics@2 at 5 frames a second. A folder with '@' in its name therefore needs its
// rate spelled out, while an image path is taken whole.
Result<ParsedSetting> Parse(const std::string& setting) {
  const auto colon = setting.find(':');
  if (colon == std::string::npos) return Unknown(setting, "no kind of camera");
  ParsedSetting parsed;
  parsed.kind = setting.substr(0, colon);
  parsed.target = setting.substr(colon + 1);
  if (parsed.kind != "v4l2" && parsed.kind != "folder" && parsed.kind != "image")
    return Unknown(setting, "unknown kind " + parsed.kind);
  // The suffix after the last '@' is the size or the rate; a file may have '@' in its name.
  const auto at = parsed.target.rfind('@');
  if (parsed.kind == "v4l2" && at != std::string::npos) {
    const std::string size = parsed.target.substr(at + 1);
    const auto x = size.find('x');
    // Without an 'x' both halves are passed on as empty text.
    const auto w = ParseWholeNumber(x == std::string::npos ? std::string() : size.substr(0, x));
    const auto h = ParseWholeNumber(x == std::string::npos ? std::string() : size.substr(x + 1));
    if (!w || !h || *w <= 0 || *h <= 0) return Unknown(setting, "a picture size is WIDTHxHEIGHT, not " + size);
    parsed.width = *w;
    parsed.height = *h;
    parsed.target.resize(at);
  } else if (parsed.kind == "folder" && at != std::string::npos) {
    const std::string rate = parsed.target.substr(at + 1);
    double fps = 0;
    const auto [end, error] = std::from_chars(rate.data(), rate.data() + rate.size(), fps);
    // Parsing must reach the end of the text, so 10fps is refused. from_chars also accepts inf and
    // nan, which the last two tests turn away.
    if (error != std::errc() || end != rate.data() + rate.size() || !(fps > 0) || !std::isfinite(fps))
      return Unknown(setting, "a frame rate is a number above 0, not " + rate);
    parsed.framesPerSecond = fps;
    parsed.target.resize(at);
  }
  // Checked after the suffix is cut off, so that folder:@5 is caught as having no path.
  if (parsed.target.empty()) return Unknown(setting, "no " + std::string(parsed.kind == "v4l2" ? "device" : "path"));
  return parsed;
}

}  // namespace

Result<void> CameraService::CheckSetting(const std::string& setting) {
  if (auto parsed = Parse(setting); !parsed) return Failure(parsed.error());
  return {};
}

Result<std::unique_ptr<CameraSource>> CameraService::Open() const {
  auto parsed = Parse(setting_);
  if (!parsed) return Failure(parsed.error());
  // Each source type opens as its own Result type, so the pointer is unwrapped and converted to
  // the base class here, with the error text carried over.
  const auto erase = [](auto opened) -> Result<std::unique_ptr<CameraSource>> {
    if (!opened) return Failure(opened.error());
    return std::unique_ptr<CameraSource>(std::move(*opened));
  };
  if (parsed->kind == "v4l2") return erase(CameraV4l2Source::Open(parsed->target, parsed->width, parsed->height));
  if (parsed->kind == "folder") return erase(CameraFileSource::OpenFolder(parsed->target, parsed->framesPerSecond));
  return erase(CameraFileSource::OpenImage(parsed->target));
}

}  // namespace platform::device

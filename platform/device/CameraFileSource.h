#pragma once
// Pictures from files as camera frames: a folder's PNG and JPEG files in name order, played
// at a frame rate and looping, or one picture held as a still camera. Which file is due
// follows the time handed to Poll (the engine clock's real time), so a stepped clock steps
// the film. Files are decoded off the main thread, one at a time; when decoding falls
// behind, the file due now is the next one decoded and those in between are skipped.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/device/CameraSource.h"
#include "platform/engine/Task.h"

namespace platform::device {

class CameraFileSource : public CameraSource {
 public:
  static constexpr double kDefaultFramesPerSecond = 10;

  // Fails for a folder that cannot be listed or holds no PNG or JPEG file.
  static Result<std::unique_ptr<CameraFileSource>> OpenFolder(const std::string& folder,
                                                              double framesPerSecond = kDefaultFramesPerSecond);
  // Fails for a path that is no readable file.
  static Result<std::unique_ptr<CameraFileSource>> OpenImage(const std::string& file);

  CameraFileSource(std::vector<std::string> files, double framesPerSecond);

  void Start(double now) override;
  CameraReading Poll(double now) override;
  void Stop() override;

  const std::vector<std::string>& Files() const { return files_; }

 private:
  std::size_t DueIndex(double now) const;

  std::vector<std::string> files_;
  double framesPerSecond_;
  bool started_ = false;
  double startTime_ = 0;
  CameraStatus status_ = CameraStatus::Starting;
  std::string error_;
  std::size_t failuresInARow_ = 0;
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t shownIndex_ = kNone;
  std::size_t decodingIndex_ = kNone;
  Task<Result<CameraFrame>> decode_;
};

}  // namespace platform::device

/*
 * Plays a sorted list of picture files as camera frames, turning the time since Start into a file
 * index and decoding that file in the background. Poll drives it all: it first collects a finished
 * decode, then starts one for the file due now if nothing is in flight. Two indexes, shown and
 * decoding, tie each result to its file and keep the same picture from being decoded twice
 * running. Start begins with Stop, so a restart plays from the first file again.
 */
#include "platform/device/CameraFileSource.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <utility>

namespace platform::device {
namespace {

bool IsPicture(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == ".png" || ext == ".jpg" || ext == ".jpeg";
}

}  // namespace

Result<std::unique_ptr<CameraFileSource>> CameraFileSource::OpenFolder(const std::string& folder,
                                                                       double framesPerSecond) {
  // The negated comparison also refuses NaN, for which every ordering test is false.
  if (!(framesPerSecond > 0) || !std::isfinite(framesPerSecond))
    return Failure("the camera folder's frame rate must be above 0, not " + std::to_string(framesPerSecond));
  std::error_code error;
  std::vector<std::string> files;
  // A successful increment clears the error, so an entry whose type cannot be read is left out
  // while a failed listing ends the loop.
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (it->is_regular_file(error) && IsPicture(it->path())) files.push_back(it->path().string());
  }
  if (error) return Failure("cannot open the camera folder " + folder + ": " + error.message());
  if (files.empty()) return Failure("no PNG or JPEG pictures in the camera folder " + folder);
  // Directory order is unspecified. Names compare as text, so 10.png plays before 2.png.
  std::sort(files.begin(), files.end());
  return std::make_unique<CameraFileSource>(std::move(files), framesPerSecond);
}

Result<std::unique_ptr<CameraFileSource>> CameraFileSource::OpenImage(const std::string& file) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return Failure("no camera picture at " + file);
  return std::make_unique<CameraFileSource>(std::vector<std::string>{file}, kDefaultFramesPerSecond);
}

CameraFileSource::CameraFileSource(std::vector<std::string> files, double framesPerSecond)
    : files_(std::move(files)), framesPerSecond_(framesPerSecond) {}

void CameraFileSource::Start(double now) {
  Stop();
  started_ = true;
  startTime_ = now;
  status_ = files_.empty() ? CameraStatus::Failed : CameraStatus::Starting;
  if (files_.empty()) error_ = "no pictures to play as camera frames";
}

void CameraFileSource::Stop() {
  decode_.Cancel();
  started_ = false;
  shownIndex_ = kNone;
  decodingIndex_ = kNone;
  failuresInARow_ = 0;
}

// With three files at 10 frames a second, 0.45 s gives floor(4.5) = 4, and 4 % 3 = file 1. A time
// before the start counts as 0, since a negative value must not be cast to an unsigned index.
std::size_t CameraFileSource::DueIndex(double now) const {
  if (files_.size() == 1) return 0;
  const double elapsed = std::max(0.0, now - startTime_);
  return static_cast<std::size_t>(std::floor(elapsed * framesPerSecond_)) % files_.size();
}

CameraReading CameraFileSource::Poll(double now) {
  CameraReading reading;
  if (!started_) {
    reading.status = CameraStatus::Failed;
    reading.error = "the camera is not started";
    return reading;
  }
  if (decode_.IsDone()) {
    auto decoded = decode_.Take();
    if (decoded) {
      shownIndex_ = decodingIndex_;
      failuresInARow_ = 0;
      status_ = CameraStatus::Running;
      reading.newFrame = std::move(*decoded);
    } else {
      // A folder plays on past a broken file; a camera of broken files only has failed.
      error_ = decoded.error();
      // Any success resets the count, so failing takes as many broken files in a row as there are
      // files; a single picture fails at once.
      if (++failuresInARow_ >= files_.size()) status_ = CameraStatus::Failed;
      // A broken file counts as shown too, or the next poll would decode it again while it is
      // still due.
      shownIndex_ = decodingIndex_;
    }
    decodingIndex_ = kNone;
  }
  const std::size_t due = DueIndex(now);
  if (status_ != CameraStatus::Failed && !decode_.Valid() && due != shownIndex_) {
    decodingIndex_ = due;
    // The path is copied into the job, which so never reads files_ from another thread.
    decode_ = Task<Result<CameraFrame>>::Start([path = files_[due]] { return LoadCameraFrame(path); });
  }
  reading.status = status_;
  if (status_ == CameraStatus::Failed) reading.error = error_;
  return reading;
}

}  // namespace platform::device

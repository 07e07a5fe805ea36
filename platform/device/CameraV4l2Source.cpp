#include "platform/device/CameraV4l2Source.h"

#include <fcntl.h>
#include <libv4l2.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace platform::device {
namespace {

constexpr int kWaitMilliseconds = 100;  // how often the capture work looks at the stop flag

std::string Why() { return std::strerror(errno); }

int Ioctl(int fd, unsigned long request, void* arg) {
  int r = 0;
  do {
    r = v4l2_ioctl(fd, request, arg);
  } while (r == -1 && errno == EINTR);
  return r;
}

// One RGB24 picture as a frame; rows may be padded to `stride` bytes.
CameraFrame ToFrame(const std::uint8_t* rgb, int width, int height, std::size_t stride) {
  Texture texture;
  texture.width = width;
  texture.height = height;
  texture.rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  std::uint8_t* out = texture.rgba.data();
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = rgb + static_cast<std::size_t>(y) * stride;
    for (int x = 0; x < width; ++x, row += 3, out += 4) {
      out[0] = row[0];
      out[1] = row[1];
      out[2] = row[2];
      out[3] = 255;
    }
  }
  return MakeCameraFrame(std::move(texture));
}

}  // namespace

Result<std::unique_ptr<CameraV4l2Source>> CameraV4l2Source::Open(const std::string& device, int width, int height) {
  struct stat info {};
  if (::stat(device.c_str(), &info) != 0) return Failure("no camera at " + device + ": " + Why());
  if (!S_ISCHR(info.st_mode)) return Failure(device + " is not a camera device");
  if (width <= 0 || height <= 0) return Failure("the camera's picture size must be above 0");
  return std::make_unique<CameraV4l2Source>(device, width, height);
}

CameraV4l2Source::CameraV4l2Source(std::string device, int width, int height)
    : device_(std::move(device)), width_(width), height_(height) {}

// Dropping the capture's handle asks it to stop, as Stop() does.
CameraV4l2Source::~CameraV4l2Source() = default;

void CameraV4l2Source::Start(double /*now*/) {
  Stop();
  shared_ = std::make_shared<Shared>();
  // A camera is not work the app waits for: it runs until it is stopped.
  capture_ = Task<void>::StartService([device = device_, width = width_, height = height_, shared = shared_](
                                          std::stop_token stop) { Run(device, width, height, *shared, stop); });
}

void CameraV4l2Source::Stop() {
  capture_.Cancel();
  shared_.reset();
}

CameraReading CameraV4l2Source::Poll(double /*now*/) {
  if (!capture_.Valid() || !shared_) return {CameraStatus::Failed, std::nullopt, "the camera is not started"};
  std::lock_guard lock(shared_->mutex);
  return {shared_->status, std::exchange(shared_->frame, std::nullopt), shared_->error};
}

void CameraV4l2Source::Run(const std::string& device, int width, int height, Shared& shared,
                           const std::stop_token& stop) {
  const auto fail = [&shared](std::string text) {
    std::lock_guard lock(shared.mutex);
    shared.status = CameraStatus::Failed;
    shared.error = std::move(text);
  };
  // The device is asked what it is before libv4l2 takes it over, which would otherwise
  // print its own complaint about anything that is not a camera.
  const int raw = ::open(device.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (raw < 0) {
    fail("cannot open the camera " + device + ": " + Why());
    return;
  }
  v4l2_capability caps{};
  int asked = 0;
  do {
    asked = ::ioctl(raw, VIDIOC_QUERYCAP, &caps);
  } while (asked == -1 && errno == EINTR);
  if (asked != 0) {
    fail(device + " is not a V4L2 device: " + Why());
    ::close(raw);
    return;
  }
  const std::uint32_t capabilities =
      (caps.capabilities & V4L2_CAP_DEVICE_CAPS) != 0 ? caps.device_caps : caps.capabilities;
  if ((capabilities & V4L2_CAP_VIDEO_CAPTURE) == 0) {
    fail(device + " does not capture video");
    ::close(raw);
    return;
  }
  const int fd = v4l2_fd_open(raw, 0);
  if (fd < 0) {
    fail("libv4l2 cannot use the camera " + device + ": " + Why());
    ::close(raw);
    return;
  }
  const auto close = [fd] { v4l2_close(fd); };
  // libv4l2 converts the device's own formats into RGB24 when the device has none.
  v4l2_format format{};
  format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  format.fmt.pix.width = static_cast<std::uint32_t>(width);
  format.fmt.pix.height = static_cast<std::uint32_t>(height);
  format.fmt.pix.pixelformat = V4L2_PIX_FMT_RGB24;
  format.fmt.pix.field = V4L2_FIELD_NONE;
  if (Ioctl(fd, VIDIOC_S_FMT, &format) != 0 || format.fmt.pix.pixelformat != V4L2_PIX_FMT_RGB24) {
    fail("the camera " + device + " cannot deliver RGB pictures: " + Why());
    close();
    return;
  }
  const int w = static_cast<int>(format.fmt.pix.width);
  const int h = static_cast<int>(format.fmt.pix.height);
  const std::size_t stride = std::max<std::size_t>(format.fmt.pix.bytesperline, static_cast<std::size_t>(w) * 3);
  const std::size_t needed = stride * static_cast<std::size_t>(h);
  std::vector<std::uint8_t> buffer(std::max<std::size_t>(format.fmt.pix.sizeimage, needed));
  while (!stop.stop_requested()) {
    const ssize_t n = v4l2_read(fd, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno != EAGAIN && errno != EINTR) {
        fail("the camera " + device + " stopped: " + Why());
        break;
      }
      pollfd wait{fd, POLLIN, 0};
      // Before streaming runs a device may report an error at once: do not spin on it.
      if (::poll(&wait, 1, kWaitMilliseconds) > 0 && (wait.revents & (POLLERR | POLLNVAL)) != 0)
        ::poll(nullptr, 0, kWaitMilliseconds / 10);
      continue;
    }
    if (static_cast<std::size_t>(n) < needed) continue;  // a torn picture: wait for the next
    CameraFrame frame = ToFrame(buffer.data(), w, h, stride);
    std::lock_guard lock(shared.mutex);
    shared.status = CameraStatus::Running;
    shared.frame = std::move(frame);
  }
  close();
}

}  // namespace platform::device

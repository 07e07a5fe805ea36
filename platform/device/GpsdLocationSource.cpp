#include "platform/device/GpsdLocationSource.h"

#include <gps.h>
#include <pthread.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <utility>

namespace platform::device {
namespace {

constexpr int kWaitMicroseconds = 100000;  // how often the worker looks at the stop flag

}  // namespace

GpsdLocationSource::GpsdLocationSource(std::string host, std::string port)
    : host_(std::move(host)), port_(std::move(port)) {}

// Dropping the stream's handle asks it to stop, as Stop() does.
GpsdLocationSource::~GpsdLocationSource() = default;

void GpsdLocationSource::Start(double /*now*/) {
  Stop();
  shared_ = std::make_shared<Shared>();
  // A stream is not work the app waits for: it runs until it is stopped.
  stream_ = Task<void>::StartService(
      [host = host_, port = port_, shared = shared_](std::stop_token stop) { Run(host, port, *shared, stop); });
}

void GpsdLocationSource::Stop() {
  stream_.Cancel();
  shared_.reset();
}

SourceReading GpsdLocationSource::Poll(double /*now*/) {
  if (!stream_.Valid() || !shared_) return {LocationServiceStatus::Stopped, std::nullopt, {}};
  std::lock_guard lock(shared_->mutex);
  SourceReading reading{shared_->status, std::exchange(shared_->fix, std::nullopt), shared_->error};
  return reading;
}

void GpsdLocationSource::Run(const std::string& host, const std::string& port, Shared& shared,
                             const std::stop_token& stop) {
  // libgps writes to the socket with plain write(): once gpsd has gone, that would raise
  // SIGPIPE and end the whole process. Blocked on this thread, the write just fails.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
  const auto fail = [&shared](std::string text) {
    std::lock_guard lock(shared.mutex);
    shared.status = LocationServiceStatus::Failed;
    shared.error = std::move(text);
  };
  gps_data_t data{};
  if (gps_open(host.c_str(), port.c_str(), &data) != 0) {
    fail(std::string("no gpsd at ") + host + ":" + port + ": " + gps_errstr(errno));
    return;
  }
  if (gps_stream(&data, WATCH_ENABLE | WATCH_JSON, nullptr) != 0) {
    fail("gpsd refused to stream");
    gps_close(&data);
    return;
  }
  while (!stop.stop_requested()) {
    errno = 0;
    if (!gps_waiting(&data, kWaitMicroseconds)) {
      if (errno != 0 && errno != EINTR && errno != EAGAIN) {
        // gps_waiting reports a broken socket only through errno.
        fail(std::string("gpsd connection lost: ") + std::strerror(errno));
        break;
      }
      continue;
    }
    errno = 0;
    if (gps_read(&data, nullptr, 0) == -1) {
      fail("gpsd connection lost");
      break;
    }
    const bool hasPosition = (data.set & LATLON_SET) != 0 && data.fix.mode >= MODE_2D &&
                             std::isfinite(data.fix.latitude) && std::isfinite(data.fix.longitude);
    if (!hasPosition) continue;
    LocationFix fix;
    fix.latitude = data.fix.latitude;
    fix.longitude = data.fix.longitude;
    fix.altitude = (data.fix.mode >= MODE_3D && std::isfinite(data.fix.altMSL)) ? data.fix.altMSL : 0.0;
    fix.horizontalAccuracy = std::isfinite(data.fix.eph) ? data.fix.eph : 0.0;
    fix.timestamp = static_cast<double>(data.fix.time.tv_sec) + static_cast<double>(data.fix.time.tv_nsec) * 1e-9;
    std::lock_guard lock(shared.mutex);
    shared.status = LocationServiceStatus::Running;
    shared.fix = fix;
  }
  gps_stream(&data, WATCH_DISABLE, nullptr);
  gps_close(&data);
}

}  // namespace platform::device

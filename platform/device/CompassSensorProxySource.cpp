/*
 * Keeps all bus traffic on a background stream, while the main thread reads only a small shared
 * state. Run connects, watches the service, subscribes to changes, claims the compass, reads a
 * first heading, then iterates the bus until it is stopped or gives up. It writes headings and the
 * reason for giving up under the state's mutex, and Poll and Problem copy them out.
 */
#include "platform/device/CompassSensorProxySource.h"

#include <gio/gio.h>

#include <cmath>
#include <utility>

#include "platform/device/SystemBus.h"
#include "platform/engine/Debug.h"

namespace platform::device {
namespace {

constexpr const char* kCompassPath = "/net/hadess/SensorProxy/Compass";
constexpr const char* kCompassInterface = "net.hadess.SensorProxy.Compass";
constexpr std::chrono::seconds kCallTimeout{25};

// The proxy marks an unknown heading with -1.
std::optional<double> Heading(double degrees) {
  if (!std::isfinite(degrees) || degrees < 0) return std::nullopt;
  // The remainder keeps the result below a full turn: 360 becomes 0 and 365 becomes 5.
  return std::fmod(degrees, 360.0);
}

}  // namespace

// Dropping the stream's handle asks it to stop, as Stop() does; closing its connection is
// what releases the claim on the proxy's side.
CompassSensorProxySource::~CompassSensorProxySource() = default;

void CompassSensorProxySource::Start() {
  Stop();
  // The stream's lambda holds its own reference to this state, so an earlier stream still winding
  // down writes to its old state, never to the new one.
  shared_ = std::make_shared<Shared>();
  stream_ = Task<void>::StartService([shared = shared_](std::stop_token stop) { Run(*shared, stop); });
}

void CompassSensorProxySource::Stop() {
  stream_.Cancel();
  shared_.reset();
}

std::optional<double> CompassSensorProxySource::Poll() {
  if (!shared_) return std::nullopt;
  std::lock_guard lock(shared_->mutex);
  return shared_->heading;
}

std::string CompassSensorProxySource::Problem() const {
  if (!shared_) return {};
  std::lock_guard lock(shared_->mutex);
  return shared_->problem;
}

void CompassSensorProxySource::Run(Shared& shared, const std::stop_token& stop) {
  bool ended = false;
  const auto end = [&](std::string why) {
    // A stop can cut a call short; that is neither logged nor kept as a problem.
    if (stop.stop_requested()) return;
    Debug::Log("Compass: no heading, the view turns by drag: " + why);
    std::lock_guard lock(shared.mutex);
    shared.heading.reset();
    shared.problem = std::move(why);
    ended = true;
  };
  const auto take = [&shared](std::optional<double> heading) {
    std::lock_guard lock(shared.mutex);
    shared.heading = heading;
  };

  SystemBusThread bus(stop);
  if (auto connected = bus.Connect(); !connected) return end(connected.error());
  bus.WatchOwner(kService, [&] { end("iio-sensor-proxy left the system bus"); });
  // Subscribed before the claim, so a change sent right after it is not missed.
  bus.Subscribe("org.freedesktop.DBus.Properties", "PropertiesChanged", kCompassPath, [&](GVariant* parameters) {
    if (ended || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)"))) return;
    const gchar* interface = nullptr;
    GVariant* changed = nullptr;
    // The interface name is borrowed from the parameters, but the changed dictionary is a new
    // reference that has to be released below.
    g_variant_get(parameters, "(&s@a{sv}@as)", &interface, &changed, nullptr);
    gboolean has = TRUE;
    double degrees = 0;
    if (g_strcmp0(interface, kCompassInterface) == 0) {
      // HasCompass is handled first, so a heading in the same message has the last word.
      if (g_variant_lookup(changed, "HasCompass", "b", &has) && !has) take(std::nullopt);
      if (g_variant_lookup(changed, "CompassHeading", "d", &degrees)) take(Heading(degrees));
    }
    g_variant_unref(changed);
  });

  GError* error = nullptr;
  GVariant* reply =
      bus.Call(kService, kCompassPath, kCompassInterface, "ClaimCompass", nullptr, nullptr, kCallTimeout, &error);
  if (!reply) {
    if (IsServiceMissing(error)) return end("iio-sensor-proxy is not running: " + ErrorText(error));
    if (IsAccessDenied(error)) return end("the system bus keeps the compass from this app: " + ErrorText(error));
    return end("iio-sensor-proxy refused the compass: " + ErrorText(error));
  }
  g_variant_unref(reply);
  // A compass may appear later (the proxy says so with HasCompass): the claim stands till then.
  GVariant* value = bus.GetProperty(kService, kCompassPath, kCompassInterface, "CompassHeading", &error);
  if (value) {
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_DOUBLE)) take(Heading(g_variant_get_double(value)));
    g_variant_unref(value);
  } else {
    // A failed first read does not end the stream: headings can still arrive by signal.
    g_clear_error(&error);
  }
  while (!ended && !bus.StopRequested()) bus.Iterate();
}

}  // namespace platform::device

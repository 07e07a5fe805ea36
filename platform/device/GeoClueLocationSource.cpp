#include "platform/device/GeoClueLocationSource.h"

#include <gio/gio.h>

#include <cmath>
#include <utility>

#include "platform/device/SystemBus.h"

namespace platform::device {
namespace {

constexpr const char* kManagerPath = "/org/freedesktop/GeoClue2/Manager";
constexpr const char* kManagerInterface = "org.freedesktop.GeoClue2.Manager";
constexpr const char* kClientInterface = "org.freedesktop.GeoClue2.Client";
constexpr const char* kLocationInterface = "org.freedesktop.GeoClue2.Location";
constexpr guint32 kAccuracyExact = 8;  // GeoClue's highest level: satellite fixes
// GeoClue answers GetClient only once the desktop's agent has registered, which on a phone
// can be a while after the app starts: that call waits as long as it takes.
constexpr std::chrono::milliseconds kNoTimeout{0};
constexpr std::chrono::seconds kCallTimeout{25};

double Number(GVariant* all, const char* name, double otherwise) {
  double value = otherwise;
  if (!g_variant_lookup(all, name, "d", &value) || !std::isfinite(value)) return otherwise;
  return value;
}

// The fix a Location object holds, from all its properties at once.
std::optional<LocationFix> ReadLocation(SystemBusThread& bus, const char* path, std::string& error) {
  GError* failure = nullptr;
  GVariant* reply = bus.Call(GeoClueLocationSource::kService, path, "org.freedesktop.DBus.Properties", "GetAll",
                             g_variant_new("(s)", kLocationInterface), "(a{sv})", kCallTimeout, &failure);
  if (!reply) {
    error = "cannot read GeoClue's location: " + ErrorText(failure);
    return std::nullopt;
  }
  GVariant* all = g_variant_get_child_value(reply, 0);
  LocationFix fix;
  const double latitude = Number(all, "Latitude", NAN);
  const double longitude = Number(all, "Longitude", NAN);
  // GeoClue marks an unknown altitude with -DBL_MAX, an unknown speed and heading with -1.
  const double altitude = Number(all, "Altitude", -G_MAXDOUBLE);
  fix.altitude = altitude > -1e6 ? altitude : 0.0;
  fix.horizontalAccuracy = std::fmax(0.0, Number(all, "Accuracy", 0.0));
  fix.speed = Number(all, "Speed", -1.0);
  fix.course = Number(all, "Heading", -1.0);
  guint64 seconds = 0;
  guint64 microseconds = 0;
  if (g_variant_lookup(all, "Timestamp", "(tt)", &seconds, &microseconds))
    fix.timestamp = static_cast<double>(seconds) + static_cast<double>(microseconds) * 1e-6;
  g_variant_unref(all);
  g_variant_unref(reply);
  if (!std::isfinite(latitude) || !std::isfinite(longitude) || std::fabs(latitude) > 90 || std::fabs(longitude) > 180)
    return std::nullopt;
  fix.latitude = latitude;
  fix.longitude = longitude;
  return fix;
}

}  // namespace

GeoClueLocationSource::GeoClueLocationSource(std::string desktopId) : desktopId_(std::move(desktopId)) {}

// Dropping the stream's handle asks it to stop, as Stop() does.
GeoClueLocationSource::~GeoClueLocationSource() = default;

void GeoClueLocationSource::Start(double /*now*/) {
  Stop();
  shared_ = std::make_shared<Shared>();
  stream_ = Task<void>::StartService(
      [desktopId = desktopId_, shared = shared_](std::stop_token stop) { Run(desktopId, *shared, stop); });
}

void GeoClueLocationSource::Stop() {
  stream_.Cancel();
  shared_.reset();
}

SourceReading GeoClueLocationSource::Poll(double /*now*/) {
  if (!stream_.Valid() || !shared_) return {LocationServiceStatus::Stopped, std::nullopt, {}};
  std::lock_guard lock(shared_->mutex);
  return {shared_->status, std::exchange(shared_->fix, std::nullopt), shared_->error};
}

bool GeoClueLocationSource::Available() { return SystemBusOffers(kService); }

void GeoClueLocationSource::Run(const std::string& desktopId, Shared& shared, const std::stop_token& stop) {
  bool failed = false;
  const auto fail = [&shared, &failed](std::string text) {
    std::lock_guard lock(shared.mutex);
    shared.status = LocationServiceStatus::Failed;
    shared.error = std::move(text);
    failed = true;
  };
  // A stop cuts a call in progress: what it reports then is no failure of the service.
  const auto failCall = [&](const std::string& step, GError* error) {
    if (stop.stop_requested()) {
      g_clear_error(&error);
      return;
    }
    if (IsAccessDenied(error)) {
      fail("GeoClue refused this app its location (" + step + "): " + ErrorText(error));
    } else if (IsServiceMissing(error)) {
      fail("GeoClue is not running on the system bus: " + ErrorText(error));
    } else {
      fail("GeoClue failed (" + step + "): " + ErrorText(error));
    }
  };

  SystemBusThread bus(stop);
  if (auto connected = bus.Connect(); !connected) {
    if (!stop.stop_requested()) fail(connected.error());
    return;
  }
  bus.WatchOwner(kService, [&] { fail("GeoClue left the system bus"); });

  GError* error = nullptr;
  GVariant* reply =
      bus.Call(kService, kManagerPath, kManagerInterface, "GetClient", nullptr, "(o)", kNoTimeout, &error);
  if (!reply) return failCall("GetClient", error);
  const gchar* pathText = nullptr;
  g_variant_get(reply, "(&o)", &pathText);
  const std::string client = pathText;
  g_variant_unref(reply);

  for (const char* name : {"DesktopId", "RequestedAccuracyLevel"}) {
    GVariant* value = g_strcmp0(name, "DesktopId") == 0 ? g_variant_new_string(desktopId.c_str())
                                                        : g_variant_new_uint32(kAccuracyExact);
    if (auto set = bus.SetProperty(kService, client.c_str(), kClientInterface, name, value); !set) {
      if (!stop.stop_requested()) fail(std::string("GeoClue refused the client's ") + name + ": " + set.error());
      return;
    }
  }

  bus.Subscribe(kClientInterface, "LocationUpdated", client.c_str(), [&](GVariant* parameters) {
    if (failed || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(oo)"))) return;
    const gchar* newPath = nullptr;
    g_variant_get(parameters, "(&o&o)", nullptr, &newPath);
    std::string problem;
    const auto fix = ReadLocation(bus, newPath, problem);
    if (!fix) {
      if (!problem.empty() && !stop.stop_requested()) fail(problem);
      return;
    }
    std::lock_guard lock(shared.mutex);
    shared.status = LocationServiceStatus::Running;
    shared.fix = fix;
  });

  // Start is where GeoClue checks its configuration and asks the agent, so a refusal comes
  // here; it too may wait on the agent's user.
  reply = bus.Call(kService, client.c_str(), kClientInterface, "Start", nullptr, nullptr, kNoTimeout, &error);
  if (!reply) return failCall("Start", error);
  g_variant_unref(reply);

  // Told to stop, the connection closes as `bus` goes, and GeoClue drops the client with it.
  while (!failed && !bus.StopRequested()) bus.Iterate();
}

}  // namespace platform::device

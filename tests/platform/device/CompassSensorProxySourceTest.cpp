// The compass source against the real iio-sensor-proxy on a private system bus, its sensor
// simulated with umockdev (as that project's own tests do): a recorded power button that the
// proxy's simulated compass sits on (FAKE_COMPASS), which turns ten degrees every second.
// Once on an open bus, once under the bus policy the package installs, which keeps the
// compass's properties from everyone but GeoClue: the claim still works there and the headings
// still arrive with the proxy's change signals. Skipped where iio-sensor-proxy, umockdev or
// dbus-daemon are not installed.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>

#include "platform/device/Compass.h"
#include "platform/device/CompassSensorProxySource.h"
#include "tests/platform/device/PrivateSystemBus.h"
#include "tests/platform/storage/TempFolder.h"
#include "tests/support/ChildProcess.h"

namespace platform::device {
namespace {

using devicetest::Eventually;

constexpr const char* kProxy = "/usr/sbin/iio-sensor-proxy";
constexpr const char* kUmockdevRun = "/usr/bin/umockdev-run";
constexpr const char* kPolicy = "/etc/dbus-1/system.d/net.hadess.SensorProxy.conf";

class RealSensorProxy : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* program : {kProxy, kUmockdevRun, "/usr/bin/dbus-daemon"})
      if (access(program, X_OK) != 0)
        GTEST_SKIP() << program << " is not installed (scripts/setup installs iio-sensor-proxy and umockdev)";
  }
  void StartBus(const std::string& policy) {
    proxy_.reset();
    bus_.reset();
    bus_ = std::make_unique<devicetest::PrivateSystemBus>(folder_.path(),
                                                          policy.empty() ? "" : "<include>" + policy + "</include>");
    ASSERT_TRUE(bus_->Running());
  }
  void StartProxy() {
    testsupport::ChildEnvironment environment;
    environment.set = {{"DBUS_SYSTEM_BUS_ADDRESS", bus_->address()}, {"FAKE_COMPASS", "1"}};
    proxy_ = std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{kUmockdevRun, "-d", std::string(WM_TEST_DATA_DIR) + "/power-button.umockdev", "--",
                                 kProxy, "-v"},
        SIGTERM, std::vector<int>{}, (folder_.path() / "proxy.log").string(), environment);
    ASSERT_TRUE(Eventually([&] { return bus_->Owned(CompassSensorProxySource::kService); })) << Log();
  }
  std::string Log() const {
    std::ifstream in(folder_.path() / "proxy.log");
    return "proxy.log:\n" + std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Polls once a frame until the compass's heading satisfies `done`.
  void FollowAndLose();
  // Whether this process may read the compass's heading property outright.
  bool HeadingReadable() const {
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        bus_->address().c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    if (!bus) return false;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, CompassSensorProxySource::kService, "/net/hadess/SensorProxy/Compass", "org.freedesktop.DBus.Properties",
        "Get", g_variant_new("(ss)", "net.hadess.SensorProxy.Compass", "CompassHeading"), nullptr,
        G_DBUS_CALL_FLAGS_NONE, 25000, nullptr, nullptr);
    if (reply) g_variant_unref(reply);
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
    return reply != nullptr;
  }
  static bool PollUntil(CompassService& compass, const std::function<bool(const std::optional<double>&)>& done) {
    return Eventually([&] {
      compass.Poll();
      return done(compass.Heading());
    });
  }

  storage::testing::TempFolder folder_;
  std::unique_ptr<devicetest::PrivateSystemBus> bus_;
  std::unique_ptr<testsupport::ChildProcess> proxy_;
};

TEST_F(RealSensorProxy, HeadingsFollowTheSensorWhileClaimedAndEndWithTheProxy) {
  for (const char* policy : {"", kPolicy}) {
    SCOPED_TRACE(*policy ? policy : "an open bus");
    if (*policy && access(policy, R_OK) != 0) continue;  // installed with the proxy itself
    StartBus(policy);
    StartProxy();
    EXPECT_EQ(HeadingReadable(), !*policy) << "the policy keeps the heading's property from this user";
    FollowAndLose();
  }
}

void RealSensorProxy::FollowAndLose() {
  auto source = std::make_unique<CompassSensorProxySource>();
  CompassSensorProxySource* proxy = source.get();
  CompassService compass(std::move(source));
  compass.Poll();
  EXPECT_FALSE(compass.Heading()) << "nothing before the compass is claimed";

  compass.Claim();
  std::set<double> seen;
  ASSERT_TRUE(PollUntil(compass, [&](const std::optional<double>& heading) {
    if (heading) seen.insert(*heading);
    return seen.size() >= 3;
  })) << Log();
  for (const double heading : seen) {
    EXPECT_GE(heading, 0.0);
    EXPECT_LT(heading, 360.0);
    EXPECT_NEAR(std::fmod(heading, 10.0), 0.0, 1e-9) << "the simulated sensor turns in steps of ten degrees";
  }

  compass.Release();
  EXPECT_FALSE(compass.Heading()) << "a released compass has no heading";
  compass.Claim();
  ASSERT_TRUE(PollUntil(compass, [](const std::optional<double>& heading) { return heading.has_value(); }))
      << "claimed again, it reads again; " << Log();

  // The proxy ends (a crash, an update): the heading goes, and the view falls back to the drag.
  proxy_->Stop(SIGTERM);  // umockdev-run passes it on to the proxy
  ASSERT_TRUE(PollUntil(compass, [](const std::optional<double>& heading) { return !heading; }));
  EXPECT_TRUE(Eventually([&] { return proxy->Problem().find("left the system bus") != std::string::npos; }))
      << proxy->Problem();
}

TEST_F(RealSensorProxy, NoProxyOnTheBusMeansNoHeading) {
  StartBus({});
  CompassSensorProxySource source;
  source.Start();
  EXPECT_TRUE(Eventually([&] { return !source.Problem().empty(); }));
  EXPECT_NE(source.Problem().find("not running"), std::string::npos) << source.Problem();
  EXPECT_FALSE(source.Poll());
}

}  // namespace
}  // namespace platform::device

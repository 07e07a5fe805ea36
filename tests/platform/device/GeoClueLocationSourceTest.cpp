// The GeoClue source against a real geoclue on a private system bus, fed by the test through
// its NMEA socket source as a receiver would feed it. geoclue reads its configuration from
// /etc/geoclue only, so it runs in a mount namespace of its own (unshare, as root) with the
// case's configuration over that folder; the machine's own stays untouched. The desktop's
// agent, which GeoClue waits for before it serves an app, is played by the case. Skipped
// where geoclue, dbus-daemon or the namespace are not to be had.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/device/GeoClueLocationSource.h"
#include "platform/device/LocationService.h"
#include "tests/platform/device/PrivateSystemBus.h"
#include "tests/platform/storage/TempFolder.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LoopbackPort.h"

namespace platform::device {
namespace {

namespace fs = std::filesystem;
using devicetest::Eventually;

constexpr const char* kGeoClue = "/usr/libexec/geoclue";
constexpr const char* kAgentId = "waymark-test-agent";
constexpr unsigned kAccuracyExact = 8;  // GeoClue's levels: 0 none ... 8 exact

std::string Checksummed(const std::string& body) {
  unsigned sum = 0;
  for (char c : body) sum ^= static_cast<unsigned char>(c);
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
  return "$" + body + tail;
}

// A receiver on the NMEA socket geoclue connects to: Sydney, 8 satellites, HDOP 2.5, at the
// current UTC time (geoclue takes the time of day from the sentence and today's date).
class NmeaFeed {
 public:
  explicit NmeaFeed(const fs::path& path) {
    listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    bound_ = bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(listener_, 4) == 0;
    thread_ = std::jthread([this](std::stop_token stop) { Serve(stop); });
  }
  ~NmeaFeed() {
    thread_.request_stop();
    thread_.join();
    close(listener_);
  }
  NmeaFeed(const NmeaFeed&) = delete;
  NmeaFeed& operator=(const NmeaFeed&) = delete;
  bool Listening() const { return bound_; }
  bool Connected() const { return connected_.load(); }

 private:
  static std::string Epoch() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char clock[16];
    char date[16];
    std::strftime(clock, sizeof clock, "%H%M%S.00", &utc);
    std::strftime(date, sizeof date, "%d%m%y", &utc);
    return Checksummed(std::string("GPGGA,") + clock + ",3352.1280,S,15112.5580,E,1,08,2.5,25.0,M,20.0,M,,") +
           Checksummed(std::string("GPRMC,") + clock + ",A,3352.1280,S,15112.5580,E,0.5,90.0," + date + ",,,A");
  }
  void Serve(const std::stop_token& stop) {
    while (!stop.stop_requested()) {
      pollfd waiting{listener_, POLLIN, 0};
      if (poll(&waiting, 1, 100) <= 0) continue;
      const int peer = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (peer < 0) continue;
      connected_.store(true);
      while (!stop.stop_requested()) {
        const std::string epoch = Epoch();
        if (send(peer, epoch.data(), epoch.size(), MSG_NOSIGNAL) < 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));  // a receiver's pace, not a wait for a result
      }
      close(peer);
    }
  }
  int listener_ = -1;
  bool bound_ = false;
  std::atomic<bool> connected_{false};
  std::jthread thread_;
};

// The desktop's GeoClue agent (on a phone, the shell): it registers with the manager and
// tells it the most accuracy the user allows apps (none: the user's location switch is off).
class Agent {
 public:
  explicit Agent(unsigned maxAccuracy) : maxAccuracy_(maxAccuracy) {
    thread_ = std::thread([this] {
      context_ = g_main_context_new();
      g_main_context_push_thread_default(context_);
      loop_ = g_main_loop_new(context_, FALSE);
      gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, nullptr);
      bus_ = g_dbus_connection_new_for_address_sync(
          address,
          static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                            G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
          nullptr, nullptr, nullptr);
      g_free(address);
      if (bus_) {
        g_dbus_connection_set_exit_on_close(bus_, FALSE);
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kXml, nullptr);
        g_dbus_connection_register_object(bus_, "/org/freedesktop/GeoClue2/Agent", node->interfaces[0], &kVTable, this,
                                          nullptr, nullptr);
        g_dbus_node_info_unref(node);
      }
      ready_.store(true);
      g_main_loop_run(loop_);
      if (bus_) {
        g_dbus_connection_close_sync(bus_, nullptr, nullptr);
        g_object_unref(bus_);
      }
      g_main_loop_unref(loop_);
      g_main_context_pop_thread_default(context_);
      g_main_context_unref(context_);
    });
    Eventually([this] { return ready_.load(); });
  }
  ~Agent() {
    g_main_loop_quit(loop_);
    thread_.join();
  }
  Agent(const Agent&) = delete;
  Agent& operator=(const Agent&) = delete;

  // Registers with the manager (which asks this agent for its accuracy meanwhile, answered on
  // the agent's own thread); the error's text, empty when it took.
  std::string Register() {
    if (!bus_) return "the agent has no bus";
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        bus_, "org.freedesktop.GeoClue2", "/org/freedesktop/GeoClue2/Manager", "org.freedesktop.GeoClue2.Manager",
        "AddAgent", g_variant_new("(s)", kAgentId), nullptr, G_DBUS_CALL_FLAGS_NONE, 25000, nullptr, &error);
    if (!reply) {
      std::string text = error->message;
      g_error_free(error);
      return text;
    }
    g_variant_unref(reply);
    return {};
  }

 private:
  static constexpr const char* kXml =
      "<node><interface name='org.freedesktop.GeoClue2.Agent'>"
      "<method name='AuthorizeApp'><arg name='desktop_id' type='s' direction='in'/>"
      "<arg name='req_accuracy_level' type='u' direction='in'/>"
      "<arg name='authorized' type='b' direction='out'/>"
      "<arg name='allowed_accuracy_level' type='u' direction='out'/></method>"
      "<property name='MaxAccuracyLevel' type='u' access='read'/></interface></node>";
  // GeoClue asks the agent only about sandboxed apps, whose names it can trust: a no.
  static void OnCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
                     GDBusMethodInvocation* invocation, gpointer) {
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(bu)", FALSE, 0U));
  }
  static GVariant* OnGet(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GError**,
                         gpointer data) {
    return g_variant_new_uint32(static_cast<Agent*>(data)->maxAccuracy_);
  }
  static constexpr GDBusInterfaceVTable kVTable{OnCall, OnGet, nullptr, {}};

  std::thread thread_;
  std::atomic<bool> ready_{false};
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  GDBusConnection* bus_ = nullptr;
  const unsigned maxAccuracy_;
};

bool CanUnshareMounts() {
  testsupport::ChildProcess probe({"/usr/bin/unshare", "-m", "/bin/true"});
  const auto end = probe.Wait();
  return end && end->Succeeded();
}

// Polls once a frame, as the main loop does, until the service leaves `from` (or time is up).
LocationServiceStatus PollWhile(LocationService& service, LocationServiceStatus from) {
  const auto start = std::chrono::steady_clock::now();
  Eventually([&] {
    service.Poll(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    return service.Status() != from;
  });
  return service.Status();
}
LocationServiceStatus PollUntilSettled(LocationService& service) {
  return PollWhile(service, LocationServiceStatus::Initializing);
}

class RealGeoClue : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(kGeoClue, X_OK) != 0) GTEST_SKIP() << "geoclue is not installed (scripts/setup installs geoclue-2.0)";
    if (access("/usr/bin/dbus-daemon", X_OK) != 0) GTEST_SKIP() << "dbus-daemon is not installed";
    if (access("/usr/bin/unshare", X_OK) != 0 || !CanUnshareMounts())
      GTEST_SKIP() << "no mount namespace to give geoclue the case's configuration (needs root)";
    bus_ = std::make_unique<devicetest::PrivateSystemBus>(folder_.path());
    ASSERT_TRUE(bus_->Running());
    feed_ = std::make_unique<NmeaFeed>(folder_.path() / "nmea");
    ASSERT_TRUE(feed_->Listening());
    const fs::path etc = folder_.path() / "etc";
    fs::create_directories(etc);
    // Only the NMEA socket: the modem and Wi-Fi sources off, and the GeoIP look-up GeoClue
    // always keeps pointed at a loopback port where nothing listens.
    std::ofstream(etc / "geoclue.conf")
        << "[agent]\nwhitelist=" << kAgentId << "\n"
        << "[network-nmea]\nenable=true\nnmea-socket=" << (folder_.path() / "nmea").string()
        << "\n[3g]\nenable=false\n[cdma]\nenable=false\n[modem-gps]\nenable=false\n"
           "[compass]\nenable=false\n[wifi]\nenable=false\nsubmit-data=false\nurl=http://127.0.0.1:"
        << testsupport::FreeLoopbackPort()
        << "/v1/geolocate\n"
           "[waymark]\nallowed=true\nsystem=false\nusers=\n"
           "[refused-app]\nallowed=false\nsystem=false\nusers=\n";
    StartGeoClue();
    if (agentFirst_) UseAgent(kAccuracyExact);
  }
  // The agent of the case's user, in place of the one before.
  void UseAgent(unsigned maxAccuracy) {
    agent_.reset();
    agent_ = std::make_unique<Agent>(maxAccuracy);
    const std::string registered = agent_->Register();
    ASSERT_EQ(registered, "") << Log();
  }
  void TearDown() override {
    agent_.reset();
    geoclue_.reset();
    feed_.reset();
    bus_.reset();
  }
  void StartGeoClue() {
    testsupport::ChildEnvironment environment;
    environment.set = {{"DBUS_SYSTEM_BUS_ADDRESS", bus_->address()}, {"G_MESSAGES_DEBUG", "Geoclue"}};
    geoclue_ = std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{"/usr/bin/unshare", "-m", "/bin/sh", "-c",
                                 "mount --bind \"$0\" /etc/geoclue && exec " + std::string(kGeoClue) + " -t 0",
                                 (folder_.path() / "etc").string()},
        SIGTERM, std::vector<int>{}, (folder_.path() / "geoclue.log").string(), environment);
    ASSERT_TRUE(Eventually([&] { return bus_->Owned(GeoClueLocationSource::kService); })) << Log();
  }
  std::string Log() const {
    std::ifstream in(folder_.path() / "geoclue.log");
    return "geoclue.log:\n" + std::string(std::istreambuf_iterator<char>(in), {});
  }

  storage::testing::TempFolder folder_;
  std::unique_ptr<devicetest::PrivateSystemBus> bus_;
  std::unique_ptr<NmeaFeed> feed_;
  std::unique_ptr<testsupport::ChildProcess> geoclue_;
  std::unique_ptr<Agent> agent_;
  bool agentFirst_ = true;
};

// The app started before the phone's shell, GeoClue's agent, has registered.
class RealGeoClueBeforeTheShell : public RealGeoClue {
 protected:
  RealGeoClueBeforeTheShell() { agentFirst_ = false; }
};

TEST_F(RealGeoClue, FixesComeFromTheReceiverAndALostServiceFails) {
  EXPECT_TRUE(GeoClueLocationSource::Available());
  LocationService service(std::make_unique<GeoClueLocationSource>());
  service.Start();
  ASSERT_EQ(PollUntilSettled(service), LocationServiceStatus::Running) << service.LastError() << "\n" << Log();
  EXPECT_TRUE(feed_->Connected());
  const LocationFix fix = service.LastData();
  EXPECT_NEAR(fix.latitude, -33.8688, 1e-5);
  EXPECT_NEAR(fix.longitude, 151.2093, 1e-5);
  EXPECT_GT(fix.horizontalAccuracy, 0.0);
  EXPECT_LT(fix.horizontalAccuracy, 100.0) << "a satellite fix, not a guess from the network";
  EXPECT_NEAR(fix.altitude, 25.0, 1e-6);
  EXPECT_NEAR(fix.speed, 0.5 * 1852 / 3600, 1e-3);  // 0.5 knots
  EXPECT_NEAR(fix.course, 90.0, 1e-6);
  EXPECT_NEAR(fix.timestamp, static_cast<double>(std::time(nullptr)), 120.0);

  // geoclue ends (a crash, an update): the service fails, saying why, and stops asking.
  geoclue_->Stop(SIGKILL);
  ASSERT_EQ(PollWhile(service, LocationServiceStatus::Running), LocationServiceStatus::Failed);
  EXPECT_NE(service.LastError().find("left the system bus"), std::string::npos) << service.LastError();
}

TEST_F(RealGeoClue, ARefusedAppFailsSayingSo) {
  struct Case {
    const char* name;
    const char* desktopId;
    unsigned agentAccuracy;
  };
  for (const Case& c : {Case{"the configuration refuses the app", "refused-app", kAccuracyExact},
                        Case{"the user switched location off in the shell", "waymark", 0}}) {
    SCOPED_TRACE(c.name);
    UseAgent(c.agentAccuracy);
    LocationService service(std::make_unique<GeoClueLocationSource>(c.desktopId));
    service.Start();
    ASSERT_EQ(PollUntilSettled(service), LocationServiceStatus::Failed) << Log();
    EXPECT_NE(service.LastError().find("refused this app"), std::string::npos) << service.LastError();
    EXPECT_EQ(service.FixCount(), 0u);
  }
}

TEST_F(RealGeoClueBeforeTheShell, TheSourceWaitsForTheAgentAndThenDelivers) {
  LocationService service(std::make_unique<GeoClueLocationSource>());
  service.Start();
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(Eventually([&] {
    service.Poll(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    return Log().find("waiting for agent") != std::string::npos;
  })) << Log();
  EXPECT_EQ(service.Status(), LocationServiceStatus::Initializing) << service.LastError();
  UseAgent(kAccuracyExact);
  ASSERT_EQ(PollUntilSettled(service), LocationServiceStatus::Running) << service.LastError() << "\n" << Log();
  EXPECT_NEAR(service.LastData().latitude, -33.8688, 1e-5);
}

// The app as a phone starts it, with no --location: its position comes from GeoClue, which
// is what the map's position label shows once the demo user is logged in.
TEST_F(RealGeoClue, TheAppTakesItsPositionFromGeoClueWhereItRuns) {
  const fs::path home = folder_.path() / "home";
  fs::create_directories(home);
  std::ofstream(home / "steps.scenario") << "wait-event NoRemember 10\n"
                                            "type Canvas/Screens/Login/Email demo@waymark.test\n"
                                            "type Canvas/Screens/Login/Password waymark-demo\n"
                                            "press Canvas/Screens/Login/LoginButton\n"
                                            "wait-event LoginSuccess 60\n"
                                            "wait-label Canvas/Screens/Map/PositionLabel "
                                            "\"latitude 151.20930longtude -33.86880\" 60\n";
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u WAYMARK_LOCATION HOME='" +
                              home.string() + "' XDG_CONFIG_HOME='" + home.string() + "/config' timeout 120 '" +
                              WM_WAYMARK_BINARY + "' --speed 0 --settings-dir '" + home.string() +
                              "/settings' --scenario '" + (home / "steps.scenario").string() + "' >'" +
                              (home / "out").string() + "' 2>&1 </dev/null";
  const int status = std::system(command.c_str());
  std::ifstream in(home / "out");
  const std::string output(std::istreambuf_iterator<char>(in), {});
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output << "\n" << Log();
  EXPECT_NE(output.find("Location: from GeoClue"), std::string::npos) << "the log says where the position comes from";
}

// A bus that would start GeoClue on the first call offers it as much as one where it runs.
TEST(GeoClueWithoutService, AGeoClueTheBusCanStartIsTheDefault) {
  if (access("/usr/bin/dbus-daemon", X_OK) != 0) GTEST_SKIP() << "dbus-daemon is not installed";
  storage::testing::TempFolder folder;
  fs::create_directories(folder.path() / "services");
  std::ofstream(folder.path() / "services" / "org.freedesktop.GeoClue2.service")
      << "[D-BUS Service]\nName=org.freedesktop.GeoClue2\nExec=/bin/false\nUser=root\n";
  devicetest::PrivateSystemBus bus(folder.path(),
                                   "<servicedir>" + (folder.path() / "services").string() + "</servicedir>");
  ASSERT_TRUE(bus.Running());
  EXPECT_TRUE(GeoClueLocationSource::Available());
}

TEST(GeoClueWithoutService, NoGeoClueOnTheBusFailsAndIsNoDefault) {
  if (access("/usr/bin/dbus-daemon", X_OK) != 0) GTEST_SKIP() << "dbus-daemon is not installed";
  storage::testing::TempFolder folder;
  devicetest::PrivateSystemBus bus(folder.path());
  ASSERT_TRUE(bus.Running());
  EXPECT_FALSE(GeoClueLocationSource::Available());
  LocationService service(std::make_unique<GeoClueLocationSource>());
  service.Start();
  ASSERT_EQ(PollUntilSettled(service), LocationServiceStatus::Failed);
  EXPECT_NE(service.LastError().find("not running"), std::string::npos) << service.LastError();
}

}  // namespace
}  // namespace platform::device

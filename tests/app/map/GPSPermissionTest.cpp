// The location status label: a failing service, a service that never comes up, a service
// switched off by the user, and successful readings one after the other.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>

#include "MapTestScene.h"
#include "app/map/GPSPermission.h"
#include "app/map/GeneralNumberText.h"
#include "platform/device/FixedLocationSource.h"
#include "platform/device/GpsdLocationSource.h"
#include "platform/ui/Text.h"

namespace app::test {
namespace {

namespace device = platform::device;
using device::LocationServiceStatus;

// Checks the text of plain numbers, then the location status label that is built from such text.
// The number table runs without a scene. The label tests put a GPSPermission and a Text into the
// engine, choose a location source on the shared device, and step frames until a reading succeeds,
// fails or times out. The source has to be set before the first frame, because that frame already
// starts a reading. Results are read from the label, the captured log and the service status.
struct NumberCase {
  double value;
  const char* text;
};

class GeneralNumberTextTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(GeneralNumberTextTest, ShortestRoundTripInTheGeneralFormat) {
  EXPECT_EQ(GeneralNumberText(GetParam().value), GetParam().text);
}

// Exponent form begins at 1E+15 and below 0.0001: 0.0001 stays plain while 0.00001 becomes 1E-05,
// with at least two exponent digits. Negative zero keeps its sign.
INSTANTIATE_TEST_SUITE_P(Numbers, GeneralNumberTextTest,
                         ::testing::Values(NumberCase{0, "0"}, NumberCase{-0.0, "-0"}, NumberCase{100, "100"},
                                           NumberCase{30.0444, "30.0444"}, NumberCase{-33.8688, "-33.8688"},
                                           NumberCase{151.2093, "151.2093"}, NumberCase{0.1, "0.1"},
                                           NumberCase{1.0 / 3, "0.3333333333333333"},
                                           NumberCase{1700000000.25, "1700000000.25"}, NumberCase{0.0001, "0.0001"},
                                           NumberCase{0.00001, "1E-05"}, NumberCase{-1.5e-7, "-1.5E-07"},
                                           NumberCase{123456789012345, "123456789012345"}, NumberCase{1e15, "1E+15"},
                                           NumberCase{1.7976931348623157e308, "1.7976931348623157E+308"},
                                           NumberCase{std::numeric_limits<double>::quiet_NaN(), "NaN"},
                                           NumberCase{-std::numeric_limits<double>::infinity(), "-Infinity"}));

// A loopback port that accepts connections and never says anything: a receiver that is
// there but has no fix yet.
class SilentPort {
 public:
  SilentPort() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero in the cleared address, so bind lets the system pick a free one and
    // parallel runs don't collide.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // The checks run left to right and stop at the first failure, leaving port_ at 0 for the test
    // to detect. The final getsockname overwrites addr with the port that was really assigned.
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 || listen(fd_, 4) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      return;
    port_ = ntohs(addr.sin_port);
  }
  ~SilentPort() {
    // Descriptors start at -1, so only those that were opened get closed.
    if (client_ >= 0) close(client_);
    if (fd_ >= 0) close(fd_);
  }
  // Takes the client's connection (and keeps it open without a word), within `ms`.
  bool AcceptWithin(int ms) {
    pollfd p{fd_, POLLIN, 0};
    // poll gives 0 on timeout and -1 on error; both count as no client, and accept is not entered
    // where it could block.
    if (poll(&p, 1, ms) != 1) return false;
    client_ = accept(fd_, nullptr, nullptr);
    return client_ >= 0;
  }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int client_ = -1;
  int port_ = 0;
};

class GPSPermissionTest : public MapTestScene {
 protected:
  GPSPermission* MakeStatus() {
    platform::GameObject* o = engine.CreateGameObject("GpsStatus");
    label = engine.CreateGameObject("Label", &o->transform())->AddComponent<platform::ui::Text>();
    // The label is handed over before any Tick, so the component has its output when its first
    // frame runs.
    GPSPermission* status = o->AddComponent<GPSPermission>();
    status->gpsOut = label;
    return status;
  }
  std::size_t LinesStartingWith(const std::string& prefix) const {
    const auto lines = log.Lines();
    // rfind with position 0 can match only at the start of the line, so a prefix further inside a
    // line is not counted.
    return static_cast<std::size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
  }
  device::LocationService& Service() { return device::Device::Current().location; }
  platform::ui::Text* label = nullptr;
};

TEST_F(GPSPermissionTest, FailingServiceEndsTheReadingsForGood) {
  // No location source: the service fails as soon as it is polled.
  GPSPermission* status = MakeStatus();
  Run(3, 0.5);
  EXPECT_EQ(label->text, "Unable to determine device location");
  EXPECT_TRUE(log.HasLine("Unable to determine device location"));
  // Thirty more one-second frames give a retry ample room to show up as a second log line.
  Run(30, 1);
  EXPECT_TRUE(status->isUpdating) << "stays set, so no new reading starts";
  EXPECT_EQ(LinesStartingWith("Unable to determine device location"), 1u);
  EXPECT_EQ(Service().Status(), LocationServiceStatus::Failed) << "never started again";
  // No routine is left waiting, so the reading has really ended rather than being suspended.
  EXPECT_EQ(engine.RunningRoutineCount(), 0u);
}

TEST_F(GPSPermissionTest, ServiceThatNeverComesUpTimesOutAfterAHundredSeconds) {
  SilentPort receiver;
  // Port 0 means the listener could not be set up, and the timeout would then prove nothing.
  ASSERT_NE(receiver.port(), 0);
  Service().SetSource(std::make_unique<device::GpsdLocationSource>("127.0.0.1", std::to_string(receiver.port())));
  GPSPermission* status = MakeStatus();
  // The reading starts in the first frame; its hundredth one-second wait ends 100 s later.
  engine.Tick(1);
  // This waits in wall time, up to five seconds, while engine time stands still. The connection
  // attempt belongs to the frame just run.
  ASSERT_TRUE(receiver.AcceptWithin(5000)) << "the service connected to the receiver";
  // Ninety-nine more frames complete ninety-nine waits. The next Tick completes the hundredth and
  // brings the timeout.
  for (int second = 1; second < 100; ++second) engine.Tick(1);
  EXPECT_EQ(Service().Status(), LocationServiceStatus::Initializing);
  EXPECT_TRUE(label->text.empty()) << "still inside the budget of 100 one-second waits";
  engine.Tick(1);
  EXPECT_EQ(label->text, "Timed out");
  EXPECT_TRUE(log.HasLine("Timed out"));
  Run(20, 1);
  EXPECT_TRUE(status->isUpdating);
  EXPECT_EQ(LinesStartingWith("Timed out"), 1u);
  // The source says goodbye to the receiver when it stops, so it goes while the receiver
  // still listens.
  Service().SetSource(nullptr);
}

TEST_F(GPSPermissionTest, LocationSwitchedOffWaitsAHundredSecondsThenTriesAnyway) {
  // The source itself would deliver a fix at once, so the user's switch is the only thing holding
  // the reading back.
  Service().SetEnabledByUser(false);
  Service().SetSource(std::make_unique<device::FixedLocationSource>(device::LocationFix{1, 2, 3, 4, 5}));
  MakeStatus();
  Run(99, 1);
  EXPECT_EQ(Service().Status(), LocationServiceStatus::Stopped) << "not started during the wait";
  EXPECT_TRUE(label->text.empty());
  // Three more frames carry the reading past its hundredth wait, through the start attempt and
  // into the failure that the switched-off location causes.
  Run(3, 1);
  EXPECT_EQ(label->text, "Unable to determine device location");
}

TEST_F(GPSPermissionTest, ReadingWritesTheLabelWithTheExtraDigitsAndTheLogWithout) {
  Service().SetSource(
      std::make_unique<device::FixedLocationSource>(device::LocationFix{30.0444, 31.2357, 75.5, 5, 1700000000.25}));
  GPSPermission* status = MakeStatus();
  engine.Tick(0.1);
  // The label puts the characters 100 directly after the altitude, so 75.5 reads as 75.5100. The
  // log line below has the bare 75.5.
  EXPECT_EQ(label->text, "Location: 30.0444 31.2357 75.5100 5 1700000000.25");
  EXPECT_TRUE(log.HasLine("Location: 30.0444 31.2357 75.5 5 1700000000.25"));
  // A successful reading clears the flag, which lets the next one begin; a failure or timeout
  // leaves it set.
  EXPECT_FALSE(status->isUpdating);
  EXPECT_EQ(Service().Status(), LocationServiceStatus::Stopped) << "stopped after each reading";
  // Five frames of 0.1 s follow the first one, so six frames have run and at least five readings
  // are required.
  Run(0.5, 0.1);
  EXPECT_GE(LinesStartingWith("Location: "), 5u) << "one reading after the other, a frame apart";
}

TEST_F(GPSPermissionTest, AsksForLocationWithoutWaitingWhenFineIsNotGranted) {
  std::vector<std::string> asked;
  device::Device::Current().permissions.SetAnswerSource(
      [&](const std::string& name, device::PermissionReply) { asked.push_back(name); });  // never answered
  Service().SetSource(std::make_unique<device::FixedLocationSource>(device::LocationFix{1, 2, 0, 0, 9}));
  MakeStatus();
  engine.Tick(0.1);
  // Both requests are made within the single frame, fine before coarse, although neither gets a
  // reply.
  EXPECT_EQ(asked,
            (std::vector<std::string>{std::string(device::kFineLocation), std::string(device::kCoarseLocation)}));
  // The altitude is 0 here, so with the fixed 100 behind it the label shows 0100.
  EXPECT_EQ(label->text, "Location: 1 2 0100 0 9") << "the reading went on without an answer";
}

}  // namespace
}  // namespace app::test

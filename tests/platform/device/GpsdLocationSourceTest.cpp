/*
 * Runs the gpsd location source against a port with no daemon and against a real gpsd process. In
 * the second case the fixture opens a pseudo-terminal, starts gpsd on its slave side, and the test
 * writes NMEA sentences into the master side. A fix then travels from the terminal through gpsd
 * and its TCP port to the source, and the service shows it once polled. Polling and feeding share
 * one thread, so sentences are written between polls.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/device/GpsdLocationSource.h"
#include "platform/device/LocationService.h"
#include "tests/support/LoopbackPort.h"

extern char** environ;

namespace platform::device {
namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Polls the service until it leaves Initializing or the deadline passes.
LocationServiceStatus PollUntilSettled(LocationService& service, double deadlineSeconds,
                                       const std::function<void()>& eachRound = {}) {
  // Poll gets seconds counted from this call, so the service's clock begins near zero on each use
  // of the helper.
  const auto start = Clock::now();
  while (Seconds(start) < deadlineSeconds) {
    if (eachRound) eachRound();
    service.Poll(Seconds(start));
    if (service.Status() != LocationServiceStatus::Initializing) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // frame pacing, not a wait for a result
  }
  return service.Status();
}

TEST(GpsdLocationSourceTest, NoDaemonMeansFailed) {
  LocationService service(
      std::make_unique<GpsdLocationSource>("127.0.0.1", std::to_string(testsupport::FreeLoopbackPort())));
  service.Start();
  // Ten seconds is only an upper limit, since the loop ends as soon as the status becomes Failed.
  EXPECT_EQ(PollUntilSettled(service, 10.0), LocationServiceStatus::Failed);
  EXPECT_NE(service.LastError().find("no gpsd"), std::string::npos) << service.LastError();
  EXPECT_EQ(service.FixCount(), 0u);
}

// Frames an NMEA sentence: the checksum is the XOR of the characters between $ and *, as two hex
// digits. For the body "AB", 0x41 ^ 0x42 = 0x03 gives "$AB*03" and a line end.
std::string Checksummed(const std::string& body) {
  unsigned sum = 0;
  for (char c : body) sum ^= static_cast<unsigned char>(c);
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
  return "$" + body + tail;
}

// A real gpsd reading a pseudo-terminal that the test writes NMEA into, as a receiver on a
// serial line would. Stopped (and reaped) when the fixture ends.
class RealGpsd : public ::testing::Test {
 protected:
  // A skip or failed assertion here prevents the test body from running, but TearDown still runs,
  // so it must cope with a half-finished setup.
  void SetUp() override {
    if (access(kGpsd, X_OK) != 0) GTEST_SKIP() << "gpsd is not installed (scripts/setup installs it)";
    int slave = -1;
    ASSERT_EQ(openpty(&master_, &slave, nullptr, nullptr, nullptr), 0);
    // Raw mode stops the terminal layer from echoing the sentences or translating their line ends.
    termios raw{};
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    devicePath_ = ttyname(slave);
    chmod(devicePath_.c_str(), 0666);  // gpsd drops root before it opens the device
    // The test keeps its own slave descriptor open, so the terminal has an open slave side before
    // gpsd opens it.
    slave_ = slave;
    port_ = std::to_string(testsupport::FreeLoopbackPort());
    controlSocket_ = testing::TempDir() + "gpsd-test-" + std::to_string(getpid()) + ".sock";
    // With -N gpsd stays in the foreground, so pid_ is the daemon itself and TearDown can signal
    // and reap it. With -n it reads the device without waiting for a client.
    const char* argv[] = {
        kGpsd, "-N", "-n", "-b", "-S", port_.c_str(), "-F", controlSocket_.c_str(), devicePath_.c_str(), nullptr};
    ASSERT_EQ(posix_spawn(&pid_, kGpsd, nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  }

  void TearDown() override {
    // The check matters because kill with -1 would signal every process the user may signal.
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
    unlink(controlSocket_.c_str());
  }

  void Feed() {
    // NMEA packs degrees and minutes together: 3352.1280 S is 33 + 52.1280 / 60 = 33.8688 degrees,
    // negative for south. GPGGA carries only a time of day; the date, 010324, comes from GPRMC.
    const std::string epoch = Checksummed("GPGGA,101500.00,3352.1280,S,15112.5580,E,1,08,0.9,25.0,M,20.0,M,,") +
                              Checksummed("GPRMC,101500.00,A,3352.1280,S,15112.5580,E,0.5,90.0,010324,,,A");
    (void)!write(master_, epoch.data(), epoch.size());
  }

  static constexpr const char* kGpsd = "/usr/sbin/gpsd";
  pid_t pid_ = -1;
  int master_ = -1;
  int slave_ = -1;
  std::string devicePath_;
  std::string port_;
  std::string controlSocket_;
};

TEST_F(RealGpsd, FixesArriveThroughTheDaemon) {
  LocationService service(std::make_unique<GpsdLocationSource>("127.0.0.1", port_));
  // gpsd needs a moment to listen; a source that found no daemon yet is simply restarted.
  const auto start = Clock::now();
  LocationServiceStatus status = LocationServiceStatus::Stopped;
  // The limit is checked between attempts, so one begun just before 30 seconds can still use its
  // own 5.
  while (Seconds(start) < 30.0) {
    service.Start();
    // Starting one second in the past makes the first round feed at once; later feeds are over 200
    // ms apart.
    auto lastFeed = Clock::now() - std::chrono::seconds(1);
    status = PollUntilSettled(service, 5.0, [&] {
      if (Clock::now() - lastFeed > std::chrono::milliseconds(200)) {
        Feed();
        lastFeed = Clock::now();
      }
    });
    if (status == LocationServiceStatus::Running) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  ASSERT_EQ(status, LocationServiceStatus::Running) << service.LastError();
  EXPECT_NEAR(service.LastData().latitude, -33.8688, 1e-6);  // degrees; gpsd rounds to 1e-9
  EXPECT_NEAR(service.LastData().longitude, 151.2093, 1e-6);
  EXPECT_NEAR(service.LastData().timestamp, 1709288100.0, 1.0);  // 2024-03-01T10:15:00Z
  service.Stop();
  EXPECT_EQ(service.Status(), LocationServiceStatus::Stopped);
}

}  // namespace
}  // namespace platform::device

// The permission loop: what it asks, in which order, how often it looks again, and the iOS
// camera authorisation.
#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "MapTestScene.h"
#include "app/SceneNames.h"
#include "app/map/Permissions.h"
#include "platform/nav/Popup.h"

namespace app::test {
namespace {

namespace device = platform::device;
using Names = std::vector<std::string>;

// Exercises the permission component against the device's permission service, whose grants and
// answers the tests choose. Grants and the answer source are set before the component runs its
// first frame, because the first request goes out at the end of that frame. Frames are then ticked
// by hand, and the service's list of asked names shows what the loop did and when. The iOS checks
// instead start their coroutine directly and read the result from a popup or the log.
const std::string kFine(device::kFineLocation);
const std::string kCoarse(device::kCoarseLocation);
const std::string kCamera(device::kCamera);
const std::string kAudio(device::kRecordAudio);
const std::string kStorage(device::kWriteExternalStorage);

struct OrderCase {
  const char* name;
  std::set<std::string> grantedBefore;
  std::unordered_map<std::string, bool> answers;  // missing: refused
  // Compared as a whole vector, so a wrong order, a repeated prompt or an extra one fails the
  // case.
  Names asked;
};

class PermissionsOrderTest : public MapTestScene, public ::testing::WithParamInterface<OrderCase> {};

// Refusals matter most here: after fine location is refused the loop goes on to the camera, and
// ten seconds of further passes must not bring either prompt back.
TEST_P(PermissionsOrderTest, AsksEachPermissionAtMostOnceInOrder) {
  device::PermissionService& permissions = device::Device::Current().permissions;
  for (const std::string& name : GetParam().grantedBefore) permissions.SetGranted(name, true);
  permissions.SetAnswerSource(device::PermissionService::FixedAnswers(GetParam().answers));
  Permissions* p = engine.CreateGameObject("Permissions")->AddComponent<Permissions>();

  Run(10, 0.05);  // fifty passes of the watch loop at least

  EXPECT_EQ(permissions.AskedPermissions(), GetParam().asked);
  // One flag covers both location permissions. FineGrantedCoarseNot asks only for coarse and still
  // expects true, while LocationGrantedCameraNot asks for neither and expects false.
  const bool locationAsked =
      std::find(GetParam().asked.begin(), GetParam().asked.end(), kFine) != GetParam().asked.end() ||
      std::find(GetParam().asked.begin(), GetParam().asked.end(), kCoarse) != GetParam().asked.end();
  EXPECT_EQ(p->_locationPermissionAsked, locationAsked);
  EXPECT_EQ(p->_cameraPermissionAsked,
            std::find(GetParam().asked.begin(), GetParam().asked.end(), kCamera) != GetParam().asked.end());
  // Fixed answers reply to each request, so one still pending here would mean that the loop had
  // been left waiting.
  EXPECT_EQ(permissions.PendingRequests(), 0u);
}

// At most one location prompt is expected: coarse is asked for only when fine was granted
// beforehand, and not after fine is accepted during the run. The first six cases lack microphone
// and storage, yet neither appears in an expected list, so the loop must not prompt for them.
INSTANTIATE_TEST_SUITE_P(
    Cases, PermissionsOrderTest,
    ::testing::Values(
        OrderCase{"NothingGrantedAllRefused", {}, {}, {kFine, kCamera}},
        OrderCase{"NothingGrantedAllAccepted", {}, {{kFine, true}, {kCoarse, true}, {kCamera, true}}, {kFine, kCamera}},
        OrderCase{"FineGrantedCoarseNot", {kFine}, {}, {kCoarse, kCamera}},
        OrderCase{"CoarseGrantedFineNot", {kCoarse}, {}, {kFine, kCamera}},
        OrderCase{"LocationGrantedCameraNot", {kFine, kCoarse}, {}, {kCamera}},
        OrderCase{"CameraGrantedFineNot", {kCamera}, {}, {kFine}},
        OrderCase{"EverythingGranted", {kFine, kCoarse, kCamera, kAudio, kStorage}, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

class PermissionsTest : public MapTestScene {};

TEST_F(PermissionsTest, FirstRequestWaitsForTheEndOfTheFirstFrameAndTheNextForTheAnswer) {
  device::PermissionService& permissions = device::Device::Current().permissions;
  std::vector<device::PermissionReply> replies;
  // Storing the reply instead of calling it keeps the request open until the test answers, which
  // shows whether the loop really waits.
  permissions.SetAnswerSource([&](const std::string&, device::PermissionReply reply) { replies.push_back(reply); });
  engine.CreateGameObject("Permissions")->AddComponent<Permissions>();
  EXPECT_TRUE(permissions.AskedPermissions().empty());
  engine.Tick(0.1);
  EXPECT_EQ(permissions.AskedPermissions(), Names{kFine});
  Run(5, 0.1);
  EXPECT_EQ(permissions.AskedPermissions(), Names{kFine}) << "no second prompt while the first is open";
  // A refusal counts as an answer, so the camera prompt may follow. at() throws if no request was
  // captured.
  replies.at(0)(false);
  Run(0.3, 0.1);
  EXPECT_EQ(permissions.AskedPermissions(), (Names{kFine, kCamera}));
}

// How long one pass of the watch loop takes: the camera permission is withdrawn right after
// the first pass and is asked again at the start of the next one.
struct PassCase {
  const char* name;
  std::set<std::string> granted;
  // Seconds between withdrawing the camera and seeing the request. The window is a few 0.05 s
  // frames wide because the time can only be read between frames.
  double earliest, latest;
};

class PermissionsPassTest : public MapTestScene, public ::testing::WithParamInterface<PassCase> {};

TEST_P(PermissionsPassTest, WatchLoopSleepsPerPass) {
  device::PermissionService& permissions = device::Device::Current().permissions;
  for (const std::string& name : GetParam().granted) permissions.SetGranted(name, true);
  engine.CreateGameObject("Permissions")->AddComponent<Permissions>();
  engine.Tick(0.05);  // the first pass ran at the end of this frame
  ASSERT_TRUE(permissions.AskedPermissions().empty());
  const double withdrawnAt = engine.clock().Time();
  // The camera has not been asked for yet, so its single prompt is still available and marks the
  // start of the next pass.
  permissions.SetGranted(kCamera, false);
  while (permissions.AskedPermissions().empty() && engine.clock().Time() < 5) engine.Tick(0.05);
  const double after = engine.clock().Time() - withdrawnAt;
  // If no request comes, the loop above gives up at engine time 5 and the empty list fails here
  // instead of hanging the test.
  EXPECT_EQ(permissions.AskedPermissions(), Names{kCamera});
  EXPECT_GE(after, GetParam().earliest);
  EXPECT_LE(after, GetParam().latest);
}

// The sets differ only in the microphone, and both bounds differ by one second: about 0.2 s per
// pass without it, about 1.2 s with it.
INSTANTIATE_TEST_SUITE_P(
    Cases, PermissionsPassTest,
    ::testing::Values(PassCase{"AllFourGranted", {kFine, kCoarse, kCamera, kAudio, kStorage}, 1.15, 1.3},
                      PassCase{"MicrophoneMissing", {kFine, kCoarse, kCamera, kStorage}, 0.15, 0.3}),
    [](const auto& info) { return std::string(info.param.name); });

class PermissionsIosTest : public MapTestScene {
 protected:
  PermissionsIosTest() {
    Shell();
    platform::GameObject* popup = engine.CreateGameObject(names::popup::kInternet);
    internet = popup->AddComponent<platform::nav::Popup>();
    internet->popupName = names::popup::kInternet;
  }
  platform::nav::Popup* internet = nullptr;
};

// No grant or answer source is set, so the camera request has to end as a refusal, and within the
// single frame ticked.
TEST_F(PermissionsIosTest, RefusedCameraShowsTheInternetPopup) {
  Permissions* p = engine.CreateGameObject("Permissions")->AddComponent<Permissions>();
  p->StartCoroutine(p->RequestPermissioniOS());
  engine.Tick(0.1);
  ASSERT_TRUE(internet->IsShown());
  EXPECT_EQ(internet->labels(), Names{"Camera access is necessary for AR Experience"});
  EXPECT_FALSE(log.HasLine("webcam found"));
}

TEST_F(PermissionsIosTest, GrantedCameraLogsWebcamFound) {
  device::Device::Current().permissions.SetAnswerSource(device::PermissionService::FixedAnswers({{kCamera, true}}));
  Permissions* p = engine.CreateGameObject("Permissions")->AddComponent<Permissions>();
  p->StartCoroutine(p->RequestPermissioniOS());
  engine.Tick(0.1);
  EXPECT_TRUE(log.HasLine("webcam found"));
  EXPECT_FALSE(internet->IsShown());
}

// The expected count comes from the machine running the test, so it also holds without a camera:
// zero devices, zero lines. If /dev cannot be read, the error code ends the loop and the count
// stays as it is.
TEST_F(PermissionsIosTest, FindWebCamsWritesOneNameLinePerCameraDevice) {
  std::size_t devices = 0;
  std::error_code ec;
  for (std::filesystem::directory_iterator it("/dev", ec), end; !ec && it != end; it.increment(ec))
    devices += it->path().filename().string().rfind("video", 0) == 0 ? 1 : 0;
  Permissions* p = engine.CreateGameObject("Permissions")->AddComponent<Permissions>();
  // Drops anything logged while the component was being created, so that only lines from
  // findWebCams are counted.
  log.Clear();
  p->findWebCams();
  std::size_t lines = 0;
  // rfind with position 0 can match only at the start of the line, which makes it a prefix test.
  for (const std::string& line : log.Lines()) lines += line.rfind("Name: ", 0) == 0 ? 1 : 0;
  EXPECT_EQ(lines, devices);
}

}  // namespace
}  // namespace app::test

// The desktop portal's file chooser, against a stand-in portal on a private session bus: it
// answers at once and as each case asks (cancels, other answers, remote files, no portal at
// all), which the real one does only through its dialog (RealPortalTest drives that one).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "platform/gallery/ImagePicker.h"
#include "platform/gallery/PortalFileChooser.h"
#include "tests/platform/gallery/StandInPortal.h"
#include "tests/platform/storage/TempFolder.h"
#include "tests/support/TestImages.h"

namespace platform::gallery {
namespace {

using gallerytest::PrivateBus;
using gallerytest::StandInPortal;

const PortalChoice kChoice{"Select a PNG image", "Pictures", {"image/png", "image/jpeg"}, {}};

// Polls `done` until it holds or a time no loaded machine comes near has passed.
template <class Done>
bool Eventually(Done done) {
  // The steady clock keeps a change of the system time from cutting the wait short or drawing it
  // out. `done` runs on the calling thread and may run many times, so callers can do work in it,
  // as the picker tests do with Poll.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// An empty `path` means the URI must be refused.
struct UriCase {
  const char* uri;
  std::optional<std::string> path;
};

class FileUriTest : public ::testing::TestWithParam<UriCase> {};

TEST_P(FileUriTest, OnlyLocalFilesBecomePaths) { EXPECT_EQ(PathFromFileUri(GetParam().uri), GetParam().path); }

// Escapes are decoded byte by byte, so %C3%A9 becomes the two UTF-8 bytes of é. The scheme matches
// in either case, and the host may be absent or localhost. %00 is refused because a NUL would end
// the path early for C calls, and %zz because it is not hexadecimal.
INSTANTIATE_TEST_SUITE_P(
    Uris, FileUriTest,
    ::testing::Values(UriCase{"file:///home/u/Pictures/a.png", "/home/u/Pictures/a.png"},
                      UriCase{"file:///home/u/My%20Pictures/caf%C3%A9.png", "/home/u/My Pictures/café.png"},
                      UriCase{"file://localhost/tmp/a.png", "/tmp/a.png"}, UriCase{"FILE:///tmp/a.png", "/tmp/a.png"},
                      UriCase{"file://otherhost/tmp/a.png", std::nullopt},
                      UriCase{"https://example.org/a.png", std::nullopt}, UriCase{"sftp://host/a.png", std::nullopt},
                      UriCase{"file:///tmp/a%2Fb.png", std::nullopt},  // an escaped slash is no path
                      UriCase{"file:///tmp/a%00.png", std::nullopt}, UriCase{"file:///tmp/a%zz.png", std::nullopt},
                      UriCase{"/tmp/a.png", std::nullopt}, UriCase{"", std::nullopt}));

// Gives each test a session bus of its own, without a portal until StartPortal is called. A test
// that leaves that call out sees a bus on which nobody owns the portal's name.
class PortalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The bus puts its address into DBUS_SESSION_BUS_ADDRESS, which the portal and the chooser
    // both connect through, so it has to come before either.
    bus_ = std::make_unique<PrivateBus>(folder_.path());
    ASSERT_TRUE(bus_->Running()) << "dbus-daemon did not start";
  }
  void StartPortal(StandInPortal::Answer answer) {
    portal_ = std::make_unique<StandInPortal>();
    ASSERT_TRUE(portal_->Running()) << "the stand-in portal could not own its name";
    portal_->SetAnswer(std::move(answer));
  }
  void TearDown() override {
    // The portal goes first: its destructor joins the thread that holds a connection to this bus,
    // which should still be there to close it against.
    portal_.reset();
    bus_.reset();
  }
  storage::testing::TempFolder folder_;
  std::unique_ptr<PrivateBus> bus_;
  std::unique_ptr<StandInPortal> portal_;
};

TEST_F(PortalTest, ChosenFileComesBackAsItsLocalPathAndTheCallAsksForOnePicture) {
  StartPortal({0, {"file:///tmp/My%20Pictures/caf%C3%A9.png"}});
  // The result has two layers: a failed Result means the portal could not be asked, while a
  // successful one holding nullopt means that no usable file was chosen.
  const Result<std::optional<std::string>> chosen = ChooseFileThroughPortal(kChoice, {});
  ASSERT_TRUE(chosen) << chosen.error();
  EXPECT_EQ(*chosen, std::optional<std::string>("/tmp/My Pictures/café.png"));

  const std::vector<StandInPortal::Call> calls = portal_->Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].title, "Select a PNG image");
  EXPECT_FALSE(calls[0].handleToken.empty());
  EXPECT_FALSE(calls[0].multiple);
  // The filter list and the current filter both name the two readable types.
  EXPECT_EQ(calls[0].filterMimes, (std::vector<std::string>{"image/png", "image/jpeg"}));
}

TEST_F(PortalTest, EveryCallListensOnARequestPathOfItsOwn) {
  StartPortal({0, {"file:///tmp/a.png"}});
  ASSERT_TRUE(ChooseFileThroughPortal(kChoice, {}));
  ASSERT_TRUE(ChooseFileThroughPortal(kChoice, {}));
  const auto calls = portal_->Calls();
  ASSERT_EQ(calls.size(), 2u);
  // The token is the last part of the request path on which the answer arrives. With equal tokens,
  // two calls from one connection would share a path and could take each other's answer.
  EXPECT_NE(calls[0].handleToken, calls[1].handleToken);
}

struct AnswerCase {
  const char* what;
  StandInPortal::Answer answer;
};

class PortalAnswerTest : public PortalTest, public ::testing::WithParamInterface<AnswerCase> {};

// None of these answers is an error: the Result succeeds and holds nullopt. The cancelled_with_uri
// case shows that a non-zero response code outweighs a URI sent along with it.
TEST_P(PortalAnswerTest, AnythingButALocalFileIsNoPath) {
  StartPortal(GetParam().answer);
  const Result<std::optional<std::string>> chosen = ChooseFileThroughPortal(kChoice, {});
  ASSERT_TRUE(chosen) << chosen.error();
  EXPECT_EQ(*chosen, std::nullopt);
}

// The last argument names each case after `what`, which must therefore be unique and hold only
// letters, digits and underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(Answers, PortalAnswerTest,
                         ::testing::Values(AnswerCase{"cancelled", {1, {}}}, AnswerCase{"other", {2, {}}},
                                           AnswerCase{"cancelled_with_uri", {1, {"file:///tmp/a.png"}}},
                                           AnswerCase{"no_uris", {0, {}}},
                                           AnswerCase{"remote", {0, {"https://example.org/a.png"}}},
                                           AnswerCase{"other_host", {0, {"file://far/tmp/a.png"}}}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(PortalTest, NoPortalOnTheBusAndNoBusAreFailures) {
  // StartPortal is not called here, so the bus runs but the portal's name has no owner.
  const Result<std::optional<std::string>> noPortal = ChooseFileThroughPortal(kChoice, {});
  ASSERT_FALSE(noPortal);
  EXPECT_NE(noPortal.error().find("no file chooser portal"), std::string::npos) << noPortal.error();

  // No socket exists at this path, so connecting fails. The real address is put back before the
  // assertion, which would leave the test early on failure.
  const std::string nowhere = "unix:path=" + (folder_.path() / "no-bus-here").string();
  ::setenv("DBUS_SESSION_BUS_ADDRESS", nowhere.c_str(), 1);
  const Result<std::optional<std::string>> noBus = ChooseFileThroughPortal(kChoice, {});
  ::setenv("DBUS_SESSION_BUS_ADDRESS", bus_->address().c_str(), 1);
  ASSERT_FALSE(noBus);
}

TEST_F(PortalTest, AStopEndsTheWaitAndClosesTheDialog) {
  StartPortal({0, {}, /*respond=*/false});
  std::stop_source stop;
  std::optional<Result<std::optional<std::string>>> outcome;
  std::thread waiting([&] { outcome.emplace(ChooseFileThroughPortal(kChoice, stop.get_token())); });
  // The stop has to come after the call has reached the portal; an earlier one could end the wait
  // before there was a request to close.
  ASSERT_TRUE(portal_->WaitForCalls(1));
  stop.request_stop();
  waiting.join();
  // `outcome` is written by the other thread and read only after the join, so it needs no lock.
  // The first check is that it was set, the second that the Result is no failure.
  ASSERT_TRUE(outcome && *outcome);
  EXPECT_EQ(**outcome, std::nullopt);
  // Close is handled on the portal's thread, possibly after the chooser has returned, so this
  // waits instead of checking once.
  EXPECT_TRUE(portal_->WaitForClose());
}

TEST_F(PortalTest, ThePickerTakesThePortalsAnswerOnPoll) {
  StartPortal({0, {"file:///tmp/picked.png"}});
  ImagePicker picker;
  picker.UseChooser(ImagePicker::DesktopChooser());
  std::vector<std::string> answers;
  picker.PickImage([&](const std::string& path) { answers.push_back(path); }, "Select a PNG image", "image/png");
  // The portal's answer arrives in its own time, so the picker is polled until the callback has
  // run.
  ASSERT_TRUE(Eventually([&] {
    picker.Poll();
    return !answers.empty();
  }));
  EXPECT_EQ(answers, std::vector<std::string>{"/tmp/picked.png"});
  EXPECT_FALSE(picker.Busy());
}

TEST_F(PortalTest, WithoutAPortalThePickerOffersThePicturesFolder) {
  const auto home = folder_.path() / "home";
  std::filesystem::create_directories(home / "Pictures");
  const auto png = testsupport::MakePng(testsupport::PngKind::Rgb8, 8, 8).bytes;
  std::ofstream(home / "Pictures" / "beach.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);

  ImagePicker picker;
  picker.UseChooser(ImagePicker::DesktopChooser());
  std::vector<std::string> answers;
  picker.PickImage([&](const std::string& path) { answers.push_back(path); }, "Select a PNG image", "image/png");
  // No portal was started, so the desktop chooser cannot get an answer from one and the picker
  // opens its own list of the pictures folder instead.
  ASSERT_TRUE(Eventually([&] {
    picker.Poll();
    return picker.OpenList().has_value();
  }));
  const ImagePicker::PictureList list = *picker.OpenList();
  EXPECT_EQ(list.folder, home / "Pictures");
  EXPECT_EQ(list.files.names, std::vector<std::string>{"beach.png"});
  EXPECT_EQ(list.pick, picker.OpenRequest()->pick);
  EXPECT_TRUE(answers.empty()) << "the list waits for the person";

  // Stands for the person's choice from the list: the next Poll hands the full path to the
  // callback and closes the list.
  picker.SetNextPick((list.folder / "beach.png").string());
  picker.Poll();
  EXPECT_EQ(answers, std::vector<std::string>{(home / "Pictures" / "beach.png").string()});
  EXPECT_FALSE(picker.OpenList());
}

}  // namespace
}  // namespace platform::gallery

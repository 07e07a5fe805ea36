// The file chooser through the real xdg-desktop-portal and its GTK backend, on a private
// session bus and the X server in DISPLAY (scripts/with-xvfb): the dialog is driven as a
// person would, by typing the file's path into it. Skipped where the portal is not installed.
// WAYMARK_TEST_PORTAL_ROOT names a folder the two packages were unpacked into instead of /.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

#include "platform/gallery/PortalFileChooser.h"
#include "tests/platform/gallery/StandInPortal.h"
#include "tests/platform/storage/TempFolder.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestImages.h"
#include "tests/support/XServerClient.h"

namespace platform::gallery {
namespace {

namespace fs = std::filesystem;

const PortalChoice kChoice{"Select a PNG image", "Pictures", {"image/png", "image/jpeg"}, {}};

template <class Done>
bool Eventually(Done done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

bool Owned(const char* name) {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return false;
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", name),
                                                G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  gboolean owned = FALSE;
  if (reply) {
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
  }
  g_object_unref(bus);
  return owned != FALSE;
}

// One question to the portal on a thread of its own; leaving the scope stops and joins it, so
// a failed case never leaves the dialog waiting.
struct Asking {
  Result<std::optional<std::string>> chosen = std::optional<std::string>{};
  std::atomic<bool> done{false};
  std::jthread thread{[this](std::stop_token stop) {
    chosen = ChooseFileThroughPortal(kChoice, std::move(stop));
    done.store(true);
  }};
  bool Answered() const {
    return Eventually([&] { return done.load(); });
  }
};

// A moment for the dialog to take what was sent before the next key. GTK gives no sign that it
// is ready for keys, so this is a pause, long enough for a loaded machine.
void Settle() { std::this_thread::sleep_for(std::chrono::seconds(2)); }

class RealPortalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* root = std::getenv("WAYMARK_TEST_PORTAL_ROOT");
    root_ = root ? fs::path(root) : fs::path("/");
    portal_ = root_ / "usr/libexec/xdg-desktop-portal";
    backend_ = root_ / "usr/libexec/xdg-desktop-portal-gtk";
    if (!fs::exists(portal_) || !fs::exists(backend_)) GTEST_SKIP() << "xdg-desktop-portal(-gtk) is not installed";
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server (run under scripts/with-xvfb)";
    auto x = testsupport::XServerClient::Connect();
    ASSERT_TRUE(x) << x.error();
    x_ = *std::move(x);
    bus_ = std::make_unique<gallerytest::PrivateBus>(folder_.path());
    ASSERT_TRUE(bus_->Running());

    fs::create_directories(folder_.path() / "home" / "Pictures");
    picture_ = folder_.path() / "home" / "Pictures" / "beach.png";
    const auto png = testsupport::MakePng(testsupport::PngKind::Rgb8, 8, 8).bytes;
    std::ofstream(picture_, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));

    testsupport::ChildEnvironment environment;
    environment.set = {{"DBUS_SESSION_BUS_ADDRESS", bus_->address()},
                       {"HOME", (folder_.path() / "home").string()},
                       {"XDG_CONFIG_HOME", (folder_.path() / "home" / ".config").string()},
                       {"XDG_DATA_HOME", (folder_.path() / "home" / ".local/share").string()},
                       // The GTK backend serves GNOME's desktop; the dialog itself must not ask a portal.
                       {"XDG_CURRENT_DESKTOP", "gnome"},
                       {"GTK_USE_PORTAL", "0"},
                       {"XDG_DESKTOP_PORTAL_DIR", (root_ / "usr/share/xdg-desktop-portal/portals").string()}};
    if (root_ != "/") environment.set.emplace_back("LD_LIBRARY_PATH", (root_ / "usr/lib/x86_64-linux-gnu").string());
    backendProcess_ = std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{backend_.string()}, SIGTERM, std::vector<int>{},
        (folder_.path() / "backend.log").string(), environment);
    // The portal asks its backends once, as it starts: the backend comes first.
    ASSERT_TRUE(Eventually([] { return Owned("org.freedesktop.impl.portal.desktop.gtk"); }))
        << "the GTK backend never took its name; " << Logs();
    portalProcess_ = std::make_unique<testsupport::ChildProcess>(std::vector<std::string>{portal_.string()}, SIGTERM,
                                                                 std::vector<int>{},
                                                                 (folder_.path() / "portal.log").string(), environment);
    ASSERT_TRUE(Eventually([] { return Owned("org.freedesktop.portal.Desktop"); }))
        << "xdg-desktop-portal never took its name; " << Logs();
  }
  void TearDown() override {
    portalProcess_.reset();
    backendProcess_.reset();
    bus_.reset();
  }
  std::string Logs() const {
    std::string text;
    for (const char* name : {"backend.log", "portal.log"}) {
      std::ifstream in(folder_.path() / name);
      text += std::string(name) + ":\n" + std::string(std::istreambuf_iterator<char>(in), {}) + "\n";
    }
    return text;
  }
  // The chooser's dialog, once it shows.
  unsigned long Dialog() const {
    unsigned long window = 0;
    Eventually([&] { return (window = x_->FindWindow(kChoice.title)) != 0; });
    return window;
  }

  storage::testing::TempFolder folder_;
  fs::path root_, portal_, backend_, picture_;
  std::unique_ptr<testsupport::XServerClient> x_;
  std::unique_ptr<gallerytest::PrivateBus> bus_;
  std::unique_ptr<testsupport::ChildProcess> backendProcess_, portalProcess_;
};

TEST_F(RealPortalTest, TheFileTypedIntoTheDialogIsTheAnswerAndEscapeCancels) {
  {
    Asking asking;
    const unsigned long dialog = Dialog();
    ASSERT_NE(dialog, 0u) << "the portal's dialog never showed; " << Logs();
    Settle();
    x_->Focus(dialog);
    Settle();
    // Ctrl+L opens the dialog's location field, which takes a whole path.
    ASSERT_TRUE(x_->Key("l", true));
    Settle();
    ASSERT_TRUE(x_->Type(picture_.string()));
    Settle();
    ASSERT_TRUE(x_->Key("Return"));
    ASSERT_TRUE(asking.Answered()) << "no answer from the dialog; " << Logs();
    ASSERT_TRUE(asking.chosen) << asking.chosen.error();
    EXPECT_EQ(*asking.chosen, std::optional<std::string>(picture_.string()));
  }
  {
    Asking asking;
    const unsigned long dialog = Dialog();
    ASSERT_NE(dialog, 0u);
    Settle();
    x_->Focus(dialog);
    Settle();
    ASSERT_TRUE(x_->Key("Escape"));
    ASSERT_TRUE(asking.Answered());
    ASSERT_TRUE(asking.chosen);
    EXPECT_EQ(*asking.chosen, std::nullopt);
  }
}

TEST_F(RealPortalTest, AStopTakesTheDialogDown) {
  Asking asking;
  ASSERT_NE(Dialog(), 0u) << Logs();
  asking.thread.request_stop();
  ASSERT_TRUE(asking.Answered());
  ASSERT_TRUE(asking.chosen);
  EXPECT_EQ(*asking.chosen, std::nullopt);
  EXPECT_TRUE(Eventually([&] { return x_->FindWindow(kChoice.title) == 0; })) << "the dialog stayed";
}

}  // namespace
}  // namespace platform::gallery

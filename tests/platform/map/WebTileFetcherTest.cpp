#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/map/TileCache.h"
#include "platform/map/TileCover.h"
#include "platform/map/WebTileFetcher.h"

namespace platform::map {
namespace {

std::string ReadFile(const std::string& name) {
  // The data folder's path is compiled in, so the test finds it from any working directory.
  std::ifstream in(std::string(WM_TEST_DATA_DIR "/") + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// An XYZ tile server on loopback: /{z}/{x}/{y}.png answers a real PNG, row 3 is missing.
class TileServer : public ::testing::Test {
 protected:
  void SetUp() override {
    png_ = ReadFile("tile_256.png");
    ASSERT_FALSE(png_.empty());
    server_.set_tcp_nodelay(true);
    server_.set_keep_alive_timeout(1);  // the client keeps its connection; stop() waits for it
    server_.Get(R"(/(\d+)/(\d+)/(\d+)\.png)", [this](const httplib::Request& req, httplib::Response& res) {
      {
        std::lock_guard lock(mutex_);
        paths_.push_back(req.path);
      }
      if (req.matches[3] == "3") {
        res.status = 404;
        res.set_content("no such tile", "text/plain");
        return;
      }
      res.set_content(png_, "image/png");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port_, 0);
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // Debian's httplib has no wait_until_ready: poll is_running with a bound.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!server_.is_running() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(server_.is_running());
  }
  void TearDown() override {
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }

  std::string Template() const { return "http://127.0.0.1:" + std::to_string(port_) + "/{z}/{x}/{y}.png"; }
  std::vector<std::string> Paths() {
    std::lock_guard lock(mutex_);
    return paths_;
  }

  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::string png_;
  std::mutex mutex_;
  std::vector<std::string> paths_;
};

TEST_F(TileServer, CacheFetchesDecodedTilesAndRecordsMissingOnes) {
  TileCache cache(TileUrlTemplate::Parse(Template()).value(), WebTileFetcher(), {.capacity = 16});
  const std::vector<TileId> wanted = {{3, 4, 2}, {3, 5, 2}, {3, 4, 3}};
  const auto start = std::chrono::steady_clock::now();
  const auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  // Frames until both good tiles are in and the missing one has failed, bounded at 20 s.
  while (elapsed() < 20.0 && !(cache.Size() == 2 && cache.Failures() == 1)) {
    cache.Request(wanted);
    cache.Poll(elapsed());
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // frame pacing
  }
  ASSERT_EQ(cache.Size(), 2u) << cache.LastError();
  const TexturePtr tile = cache.Get({3, 4, 2});
  ASSERT_NE(tile, nullptr);
  EXPECT_EQ(tile->width, 256);
  EXPECT_EQ(tile->height, 256);
  EXPECT_EQ(tile->rgba[0], 90);  // the first checker square's colour
  EXPECT_EQ(cache.Failures(), 1u);
  EXPECT_NE(cache.LastError().find("404"), std::string::npos) << cache.LastError();
  EXPECT_FALSE(cache.Contains({3, 4, 3}));
  // Each tile was asked for once, though the view asked every frame.
  std::vector<std::string> paths = Paths();
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<std::string>{"/3/4/2.png", "/3/4/3.png", "/3/5/2.png"}));
}

// With a disk folder a fetched tile is kept there and read back by a later run, whichever
// port the server answers on then; a kept file that is no picture is fetched again.
TEST_F(TileServer, KeptTilesAreReadBackFromDiskWithoutTheServer) {
  std::string pattern = (std::filesystem::temp_directory_path() / "wm-tile-disk-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::string folder = pattern;
  const auto start = std::chrono::steady_clock::now();
  const auto before = [&](int seconds) {
    return std::chrono::steady_clock::now() - start < std::chrono::seconds(seconds);
  };
  {
    TileCache cache(TileUrlTemplate::Parse(Template()).value(), WebTileFetcher(folder));
    while (before(20) && cache.Size() == 0) {
      cache.Request({{3, 4, 2}});
      cache.Poll(0.0);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(cache.Size(), 1u) << cache.LastError();
  }
  const std::string kept = TileDiskPath(folder, "http://127.0.0.1:" + std::to_string(port_) + "/3/4/2.png");
  while (before(20) && !std::filesystem::exists(kept)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(std::filesystem::exists(kept));
  EXPECT_EQ(std::filesystem::file_size(kept), png_.size());
  server_.stop();
  thread_.join();
  std::ofstream(TileDiskPath(folder, "http://x/3/5/2.png"), std::ios::binary) << "no picture";

  // The server is gone; another address with the same path finds the kept tile.
  TileCache later(TileUrlTemplate::Parse("http://127.0.0.1:1/{z}/{x}/{y}.png").value(), WebTileFetcher(folder));
  while (before(40) && (later.Size() == 0 || later.Failures() == 0)) {
    later.Request({{3, 4, 2}, {3, 5, 2}});
    later.Poll(0.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(later.Contains({3, 4, 2})) << later.LastError();
  EXPECT_EQ(later.Get({3, 4, 2})->rgba[0], 90);
  EXPECT_FALSE(later.Contains({3, 5, 2}));
  EXPECT_EQ(later.Failures(), 1u) << "the unreadable file sent it to the (refusing) server";
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

TEST(WebTileFetcherTest, TheDiskFolderIsTheUsersCacheFolder) {
  const char* savedCache = std::getenv("XDG_CACHE_HOME");
  const std::string cache = savedCache ? savedCache : "";
  const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  struct Case {
    const char* xdg;  // nullptr: unset
    const char* source;
    std::string folder;
  };
  const Case cases[] = {
      {"/var/cache/u", "embedded", "/var/cache/u/waymark/tiles/embedded"},
      {nullptr, "embedded", home + "/.cache/waymark/tiles/embedded"},
      {"relative/cache", "embedded", home + "/.cache/waymark/tiles/embedded"},  // not absolute: ignored
      {"/c", "https://tile.example/{z}/{x}/{y}.png", "/c/waymark/tiles/httpstileexamplezxypng"},
      {"/c", "../../etc", "/c/waymark/tiles/etc"},
      {"/c", "", "/c/waymark/tiles/default"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    if (c.xdg) {
      setenv("XDG_CACHE_HOME", c.xdg, 1);
    } else {
      unsetenv("XDG_CACHE_HOME");
    }
    EXPECT_EQ(TileDiskFolder(c.source), c.folder);
  }
  if (savedCache) {
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  } else {
    unsetenv("XDG_CACHE_HOME");
  }
}

TEST(WebTileFetcherTest, UnreachableServerIsAFailureNotAHang) {
  // Port 1 on loopback: refused at once.
  TileCache cache(TileUrlTemplate::Parse("http://127.0.0.1:1/{z}/{x}/{y}.png").value(), WebTileFetcher());
  const auto start = std::chrono::steady_clock::now();
  while (cache.Failures() == 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
    cache.Request({{0, 0, 0}});
    cache.Poll(0.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(cache.Failures(), 1u);
  EXPECT_FALSE(cache.LastError().empty());
  EXPECT_EQ(cache.Size(), 0u);
}

}  // namespace
}  // namespace platform::map

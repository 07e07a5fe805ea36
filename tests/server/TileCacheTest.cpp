// The tiles' disk cache under its quota, deep tiles drawn without being stored, and the rate
// of tiles drawn afresh per client address; on a real server over loopback and on the cache
// alone.
#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "server/core/WaymarkServer.h"
#include "server/geo/TileDiskCache.h"
#include "tests/support/DemoServer.h"

namespace {

namespace fs = std::filesystem;

std::uint64_t BytesUnder(const fs::path& folder) {
  std::uint64_t total = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file()) total += it->file_size();
  }
  return total;
}

class TileCache : public ::testing::Test {
 protected:
  void Start(const std::function<void(server::ServerOptions&)>& change) {
    server::ServerOptions& options = server_.options;
    // What is kept on disk is the tiles', whatever the storage: an SQLite file in any run.
    options.dbPath = dir_ + "/waymark.db";
    options.seedDemo = false;
    options.threads = 8;
    options.gazetteerPath = WM_GAZETTEER_INDEX;
    options.baseMapPath = WM_BASEMAP_FILE;
    change(options);
    auto started = server_.Start();
    ASSERT_TRUE(started) << started.error();
  }

  // The answer's status; `bytes` gets the size of its body.
  int Status(int z, int x, int y, std::uint64_t* bytes = nullptr) const {
    httplib::Client client("127.0.0.1", server_->Port());
    client.set_read_timeout(30, 0);
    auto res = client.Get("/tiles/" + std::to_string(z) + "/" + std::to_string(x) + "/" + std::to_string(y) + ".png");
    if (res && bytes != nullptr) *bytes = res->body.size();
    return res ? res->status : 0;
  }

  fs::path Tiles() const { return fs::path(dir_) / "data" / "tiles"; }
  // The folder of the base map drawn from, the one folder under Tiles() once a tile is stored.
  fs::path Drawn() const {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(Tiles(), ec))
      if (entry.is_directory()) return entry.path();
    return Tiles() / "none";
  }

  testsupport::DemoServer server_{"wm-tile-cache"};
  std::string dir_ = server_.Folder().string();
};

TEST_F(TileCache, TheLeastRecentlyUsedTilesLeaveFirstAndTheQuotaHoldsAcrossARestart) {
  const fs::path folder = fs::path(dir_) / "tiles";
  {
    server::TileDiskCache cache(folder.string(), 10);
    cache.Write("1/0/0.png", "aaaa");
    cache.Write("1/0/1.png", "bbbb");
    ASSERT_EQ(cache.Read("1/0/0.png").value_or(""), "aaaa");  // now the most recent
    cache.Write("1/1/0.png", "cccc");
    EXPECT_FALSE(cache.Read("1/0/1.png")) << "the least recently used tile was kept";
    EXPECT_FALSE(fs::exists(folder / "1/0/1.png"));
    EXPECT_EQ(cache.Read("1/1/0.png").value_or(""), "cccc");
    EXPECT_EQ(cache.UsedBytes(), 8U);
    EXPECT_EQ(BytesUnder(folder), 8U);
    cache.Write("2/0/0.png", std::string(11, 'x'));  // larger than the quota: not stored
    EXPECT_FALSE(cache.Read("2/0/0.png"));
    EXPECT_EQ(BytesUnder(folder), 8U);
  }
  // Opened again with a smaller quota, the folder is counted and trimmed, oldest first.
  server::TileDiskCache again(folder.string(), 5);
  EXPECT_EQ(again.UsedBytes(), 4U);
  EXPECT_EQ(again.Read("1/1/0.png").value_or(""), "cccc");
  EXPECT_EQ(BytesUnder(folder), 4U);
}

TEST_F(TileCache, TilesOfAScraperStayWithinTheQuotaAndDeepOnesAreNotStored) {
  constexpr std::uint64_t kQuota = std::uint64_t{64} * 1024;
  Start([](server::ServerOptions& o) {
    o.tileCacheBytes = kQuota;
    o.limits.tileMissesPerSecond = 100000;
  });
  // Zoom 9 over Egypt and the sea: tiles of a few kilobytes each, more than the quota holds.
  std::uint64_t drawn = 0;
  for (int x = 296; x < 306; ++x) {
    for (int y = 210; y < 216; ++y) {
      std::uint64_t bytes = 0;
      ASSERT_EQ(Status(9, x, y, &bytes), 200) << x << "/" << y;
      drawn += bytes;
    }
  }
  EXPECT_GT(drawn, 2 * kQuota) << "the tiles chosen do not pass the quota";
  EXPECT_LE(BytesUnder(Tiles()), kQuota);
  EXPECT_LE(server_->TileDiskBytes(), kQuota);
  EXPECT_TRUE(fs::exists(Drawn() / "9/305/215.png")) << "the newest tile is not on disk";
  // Past zoom 14 tiles are drawn and answered, never written.
  EXPECT_EQ(Status(16, 39000, 27000), 200);
  EXPECT_EQ(Status(15, 19500, 13500), 200);
  EXPECT_FALSE(fs::exists(Drawn() / "16"));
  EXPECT_FALSE(fs::exists(Drawn() / "15"));
}

TEST_F(TileCache, OneAddressDrawsNewTilesAtABoundedRate) {
  // One a second in a burst of two; tiles already drawn do not count.
  Start([](server::ServerOptions& o) { o.limits.tileMissesPerSecond = 1; });
  ASSERT_EQ(Status(5, 19, 13), 200);
  int refused = 0;
  for (int y = 0; y < 10; ++y) refused += Status(6, 10, y) == 429 ? 1 : 0;
  EXPECT_GE(refused, 5) << "a scraper drew tile after tile";
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Status(5, 19, 13), 200) << "a drawn tile was refused";
}

}  // namespace

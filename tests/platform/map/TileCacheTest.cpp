#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/map/TileCache.h"

namespace platform::map {
namespace {

// A tile server in the test's hands: each fetch finishes when the test says so, which a
// real network cannot promise. The real fetch is tested against a loopback server beside this.
class ScriptedServer {
 public:
  struct Fetch {
    std::string url;
    bool finished = false;
    bool ok = true;
    bool cancelled = false;  // the cache dropped the poll before it finished
  };

  TileFetcher Fetcher() {
    return [this](const std::string& url) -> TileFetchPoll {
      auto fetch = std::make_shared<Fetch>(Fetch{url});
      fetches_.push_back(fetch);
      auto guard = std::shared_ptr<void>(nullptr, [fetch](void*) {
        if (!fetch->finished) fetch->cancelled = true;
      });
      return [fetch, guard]() -> std::optional<Result<TexturePtr>> {
        if (!fetch->finished) return std::nullopt;
        if (!fetch->ok) return Failure("HTTP/1.1 404 Not Found");
        auto texture = std::make_shared<Texture>();
        texture->width = texture->height = 1;
        texture->rgba = {1, 2, 3, 255};
        return TexturePtr(std::move(texture));
      };
    };
  }

  std::vector<std::string> Urls() const {
    std::vector<std::string> urls;
    for (const auto& f : fetches_) urls.push_back(f->url);
    return urls;
  }
  bool Cancelled(std::size_t i) const { return fetches_.at(i)->cancelled; }
  void FinishAll(bool ok = true) {
    for (auto& f : fetches_) {
      if (!f->finished) {
        f->finished = true;
        f->ok = ok;
      }
    }
  }

 private:
  std::vector<std::shared_ptr<Fetch>> fetches_;
};

class TileCacheTest : public ::testing::Test {
 protected:
  TileCache MakeCache(TileCacheOptions options) {
    return TileCache(TileUrlTemplate::Parse("https://tile.example/{z}/{x}/{y}.png").value(), server_.Fetcher(),
                     options);
  }
  ScriptedServer server_;
};

TEST_F(TileCacheTest, FetchesOnceAndServesFromMemory) {
  TileCache cache = MakeCache({});
  const std::vector<TileId> view = {{10, 511, 340}, {10, 512, 340}};
  cache.Request(view);
  cache.Poll(0.0);
  EXPECT_EQ(cache.InFlight(), 2u);
  EXPECT_EQ(cache.Get(view[0]), nullptr);  // not there yet

  cache.Request(view);  // asked again every frame: no second fetch
  cache.Poll(0.1);
  server_.FinishAll();
  cache.Poll(0.2);
  ASSERT_NE(cache.Get(view[0]), nullptr);
  EXPECT_EQ(cache.Get(view[0])->width, 1);
  cache.Request(view);
  cache.Poll(0.3);
  EXPECT_EQ(server_.Urls(),
            (std::vector<std::string>{"https://tile.example/10/511/340.png", "https://tile.example/10/512/340.png"}));
  EXPECT_EQ(cache.FetchesStarted(), 2u);
}

TEST_F(TileCacheTest, DropsTheLeastRecentlyUsedBeyondCapacity) {
  TileCache cache = MakeCache({.capacity = 2});
  const TileId a{3, 0, 0}, b{3, 1, 0}, c{3, 2, 0};
  cache.Request({a, b});
  cache.Poll(0);
  server_.FinishAll();
  cache.Poll(1);
  ASSERT_NE(cache.Get(a), nullptr);  // a is now more recent than b
  cache.Request({c});
  cache.Poll(2);
  server_.FinishAll();
  cache.Poll(3);
  EXPECT_EQ(cache.Size(), 2u);
  EXPECT_TRUE(cache.Contains(a));
  EXPECT_FALSE(cache.Contains(b));
  EXPECT_TRUE(cache.Contains(c));
}

TEST_F(TileCacheTest, LimitsFetchesInFlightAndForgetsTilesThatLeftTheView) {
  TileCache cache = MakeCache({.maxInFlight = 2});
  cache.Request({{5, 0, 0}, {5, 1, 0}, {5, 2, 0}, {5, 3, 0}});
  cache.Poll(0);
  EXPECT_EQ(cache.InFlight(), 2u);
  EXPECT_EQ(cache.Queued(), 2u);
  // The view moved: the two queued tiles are no longer wanted, two others are.
  cache.Request({{5, 9, 9}, {5, 8, 9}});
  server_.FinishAll();
  cache.Poll(1);
  cache.Poll(2);
  EXPECT_EQ(server_.Urls(),
            (std::vector<std::string>{"https://tile.example/5/0/0.png", "https://tile.example/5/1/0.png",
                                      "https://tile.example/5/9/9.png", "https://tile.example/5/8/9.png"}));
}

TEST_F(TileCacheTest, FailedTileWaitsBeforeItIsFetchedAgain) {
  TileCache cache = MakeCache({.retryAfter = 30.0});
  const TileId tile{4, 1, 1};
  cache.Request({tile});
  cache.Poll(0);
  server_.FinishAll(/*ok=*/false);
  cache.Poll(1);
  EXPECT_EQ(cache.Failures(), 1u);
  EXPECT_EQ(cache.LastError(), "HTTP/1.1 404 Not Found");
  EXPECT_FALSE(cache.Contains(tile));
  for (double t : {2.0, 10.0, 30.9}) {
    cache.Request({tile});
    cache.Poll(t);
  }
  EXPECT_EQ(cache.FetchesStarted(), 1u);  // no hammering of a broken server
  cache.Poll(31.5);
  cache.Request({tile});
  cache.Poll(31.6);
  EXPECT_EQ(cache.FetchesStarted(), 2u);
  server_.FinishAll();
  cache.Poll(32);
  EXPECT_TRUE(cache.Contains(tile));
}

TEST_F(TileCacheTest, DestroyingTheCacheCancelsFetchesInFlight) {
  {
    TileCache cache = MakeCache({});
    cache.Request({{1, 0, 0}});
    cache.Poll(0);
    ASSERT_EQ(cache.InFlight(), 1u);
  }
  // The poll was dropped unfinished, which is how a web request is cancelled.
  ASSERT_EQ(server_.Urls().size(), 1u);
  EXPECT_TRUE(server_.Cancelled(0));
}

TEST_F(TileCacheTest, TilesOutsideTheWorldFetchNothing) {
  TileCache cache = MakeCache({});
  cache.Request({{2, 0, 7}, {2, 0, -1}, {40, 0, 0}});
  cache.Poll(0);
  EXPECT_EQ(cache.FetchesStarted(), 0u);
}

}  // namespace
}  // namespace platform::map

// The remote picture loader that every card and the profile use, against a real server.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/SceneNames.h"
#include "app/backend/BackendSettings.h"
#include "app/backend/PictureLoader.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"
#include "platform/nav/Popup.h"
#include "platform/web/WebRequest.h"
#include "scene/BootScene.h"
#include "tests/support/TestHttpServer.h"
#include "tests/support/TestImages.h"

namespace {

using testsupport::TestHttpServer;

// A card: shows what the loader hands it, from a routine on its own object.
struct Card : platform::Component {
  platform::SpritePtr shown;
  int sprites = 0;
  void Load(app::PictureLoad load) {
    // The callback holds a weak handle, not the card itself, so a sprite that arrives after the
    // card is gone finds nothing to write to.
    load.onSprite = [weak = platform::Weak<Card>(this)](platform::SpritePtr s) {
      if (Card* c = weak.Get()) {
        c->shown = std::move(s);
        ++c->sprites;
      }
    };
    // Runs on the card's own object, which is what lets Settle count this card's routines and what
    // ends the load when the card is destroyed.
    StartCoroutine(app::LoadPicture(std::move(load)));
  }
};

class PictureLoader : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sides differ, so a width and height swapped on the way to the sprite would show up in
    // the rect check.
    png = testsupport::MakePng(testsupport::PngKind::Rgba8, 12, 8).bytes;
    server.Get("/ping", TestHttpServer::Reply(200, "ok"));
    server.Get("/media/a.png", [this](const testsupport::RecordedRequest&, httplib::Response& r) {
      r.set_content(std::string(png.begin(), png.end()), "image/png");
    });
    server.Get("/media/page.html", TestHttpServer::Reply(200, "<html>not a picture</html>", "text/html"));
    // Current() hands out shared settings by reference. The copy must be taken before probeUrl is
    // overwritten, because TearDown puts it back for the tests that follow.
    saved = app::BackendSettings::Current();
    app::BackendSettings::Current().probeUrl = server.Url("/ping");
    scene::RegisterScenes(engine);
    engine.LoadSceneNow(scene::kBootScene);
    engine.Tick(0.01);
    card = engine.CreateGameObject("Card")->AddComponent<Card>();
    card->shown = placeholder;
  }
  void TearDown() override { app::BackendSettings::Current() = saved; }
  // Frames until the loader's routines are done; bounded in real time.
  void Settle() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    const platform::Weak<Card> alive(card);  // the card may be freed meanwhile
    // Ticks at least once, so a load that was just started gets a frame before its routines are
    // counted. Running out of time is no failure here; the caller's own checks catch it.
    do {
      engine.Tick(1.0 / 60);
      // Gives the server's threads real time to answer. Engine time runs ahead of the clock: 60
      // rounds are one engine second but may take little more than 60 ms.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (alive && engine.RunningRoutineCount(alive.Get()) > 0 && std::chrono::steady_clock::now() < end);
    engine.Tick(1.0 / 60);
  }
  std::size_t PictureRequests() {
    std::size_t n = 0;
    // A prefix test: "/media/missing.png" counts although it is answered with 404, while the
    // connection check's "/ping" does not.
    for (const auto& r : server.Requests()) n += r.path.rfind("/media/", 0) == 0 ? 1 : 0;
    return n;
  }

  // The order of these members matters. They are destroyed from the bottom up, so the engine and
  // its routines go before the server, and the server goes before the bytes its handlers read.
  std::vector<std::uint8_t> png;
  TestHttpServer server;
  app::BackendSettings saved;
  platform::Debug::Capture log;
  platform::Engine engine;
  Card* card = nullptr;
  // Has no texture and is compared by pointer, so "the picture stays" means this very sprite is
  // still shown.
  platform::SpritePtr placeholder = platform::Sprite::Create(nullptr, {}, {});
};

TEST_F(PictureLoader, Cases) {
  struct Case {
    const char* name;
    std::string url;
    bool loads;           // a sprite of the 12x8 picture replaces the placeholder
    std::size_t fetches;  // picture requests made
    std::string logged;   // a log line holding this, when set
  };
  const std::string plain = server.Url("/media/a.png");
  std::string escaped;
  // Puts a backslash before each slash, as JSON text may: "/media/a.png" becomes "\/media\/a.png".
  // The loader has to undo this to reach the same path.
  for (char c : plain) escaped += c == '/' ? std::string("\\/") : std::string(1, c);
  const Case cases[] = {
      {"plain URL", plain, true, 1, ""},
      {"escaped slashes load the same picture", escaped, true, 1, ""},
      {"empty URL: no request, the picture stays", "", false, 0, ""},
      {"404: the picture stays, the error is logged", server.Url("/media/missing.png"), false, 1, "404"},
      {"an answer that is no picture", server.Url("/media/page.html"), false, 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one server, log and card. Without the resets the second case would count two
    // fetches instead of one.
    server.ClearRequests();
    log.Clear();
    card->shown = placeholder;
    card->Load({c.url, nullptr});
    Settle();
    if (c.loads) {
      // ASSERT rather than EXPECT, since the lines below dereference the sprite and its texture.
      ASSERT_NE(card->shown, placeholder);
      ASSERT_TRUE(card->shown->texture);
      EXPECT_EQ(card->shown->texture->width, 12);
      // The sprite covers the whole picture with its pivot in the middle. At 100 pixels per unit,
      // 12x8 pixels make 0.12 by 0.08 units.
      EXPECT_EQ(card->shown->rect, (platform::Rect{0, 0, 12, 8}));
      EXPECT_EQ(card->shown->pivot, (platform::Vec2{0.5f, 0.5f}));
      EXPECT_EQ(card->shown->pixelsPerUnit, 100);
    } else {
      EXPECT_EQ(card->shown, placeholder);
    }
    EXPECT_EQ(PictureRequests(), c.fetches);
    if (!c.logged.empty()) {
      EXPECT_TRUE(log.Contains(c.logged));
    }
  }
}

TEST_F(PictureLoader, OfflineSaysSoOncePerPicture) {
  // Nothing is expected to listen on this local port, so the check fails without leaving the
  // machine. The picture server itself stays up, which makes zero requests below proof that the
  // check held the loads back.
  app::BackendSettings::Current().probeUrl = "http://127.0.0.1:9/";
  card->Load({server.Url("/media/a.png"), nullptr});
  card->Load({server.Url("/media/a.png"), nullptr});
  Settle();
  const auto lines = log.Lines();
  // Counts whole lines equal to the text, one for each of the two loads, even though both ask for
  // the same URL.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "not connected"), 2);
  auto* popup = platform::nav::Popup::Find(app::names::popup::kInternet);
  EXPECT_TRUE(popup->IsShown());
  EXPECT_EQ(popup->labels().front(), "Please check your internet connection!");
  EXPECT_EQ(PictureRequests(), 0u);
}

TEST_F(PictureLoader, TheProfileSkipsTheCheckAndTheEmptyTest) {
  app::BackendSettings::Current().probeUrl = "http://127.0.0.1:9/";  // would fail the check
  // The two trailing flags turn off the connection check and the empty test; the loads above leave
  // them at their defaults. The sprite arrives although the probe address is dead.
  card->Load({server.Url("/media/a.png"), nullptr, false, false});
  Settle();
  EXPECT_EQ(card->sprites, 1);
  EXPECT_FALSE(log.Contains("not connected"));
}

TEST_F(PictureLoader, ACardDestroyedMidLoadShowsNothing) {
  server.Get("/media/slow.png", [this](const testsupport::RecordedRequest&, httplib::Response& r) {
    // Leaves a gap between the request's arrival and its answer, in which the card can be
    // destroyed.
    server.Pause(std::chrono::milliseconds(150));
    r.set_content(std::string(png.begin(), png.end()), "image/png");
  });
  card->Load({server.Url("/media/slow.png"), nullptr});
  // Waits until the request has reached the server, so the card is destroyed during the transfer
  // and not before it began.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (PictureRequests() == 0 && std::chrono::steady_clock::now() < end) engine.Tick(1.0 / 60);
  engine.Destroy(&card->gameObject());
  Settle();  // the transfer is cancelled with the routine; nothing reaches the freed card
  EXPECT_EQ(engine.Find("Card"), nullptr);
}

}  // namespace

/*
 * Draws a small map scene and saves pictures, and judges both by the pixels that come out. A
 * fixture builds a world with a map in it and names both to the renderer through the view. Markers
 * are placed by latitude and longitude, a frame is drawn, and the place where a marker should be
 * is worked out with MapLayer's projection and compared with the picture. The map sets its view on
 * its first frame, so a test draws once before it places markers. The screenshot tests write into
 * a temporary folder and check the file or the error.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

#include "platform/engine/ImageCodec.h"
#include "platform/map/MapComponent.h"
#include "platform/map/MapTiles.h"
#include "platform/render/MapLayer.h"
#include "platform/render/SceneView.h"
#include "platform/render/Screenshot.h"
#include "platform/render/TextLayout.h"
#include "platform/ui/Text.h"
#include "tests/platform/render/RenderFixture.h"

namespace rendertest {
namespace {

using platform::map::LatLon;
using platform::map::MapComponent;
using platform::render::MapLayer;
using platform::render::Screenshot;

// A fresh folder for the files a case writes, removed afterwards.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "wm-render-XXXXXX").string();
    // mkdtemp writes the folder's real name over the X's in pattern, so the string must be built
    // before and handed over writable. On failure it returns null and the path is left empty,
    // which the destructor takes as nothing to remove.
    path_ = mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~TempDir() {
    std::error_code ec;
    // The error_code form does not report a failed removal by throwing, which from a destructor
    // would end the whole run.
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Any pixel no row covers: the map's ground where the map is drawn, the plain background
// elsewhere.
bool ShowsTheMap(Pixel free) { return free.Sum() > 400; }

// A map and a screen in front of it, both handed to the renderer through the view; none of
// the names matter.
class MapRenderTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    world = engine.CreateGameObject("World");
    mapObject = engine.CreateGameObject("Ground", &world->transform());
    map = mapObject->AddComponent<MapComponent>();
    map->initialCenter = {52.52, 13.405};
    map->initialZoom = 16;
    mapScreen = Screen("Overview");
    view->mapScreen = &mapScreen->gameObject();
    view->map = map;
    view->mapMarkers = {world};
    view->placeMarkerTag = "Pin";
  }

  GameObject* Marker(const std::string& name, LatLon at, const char* tag) {
    GameObject* m = engine.CreateGameObject(name, &world->transform());
    if (tag) m->SetTag(tag);
    // The position depends on the map's view, so the map has to be initialised by a first Draw
    // before this is called. A null tag leaves the object with the tag it was created with.
    m->transform().SetPosition(map->GeoToWorldPosition(at));
    return m;
  }

  GameObject* world = nullptr;
  GameObject* mapObject = nullptr;
  MapComponent* map = nullptr;
  Transform* mapScreen = nullptr;
};

TEST_F(MapRenderTest, MarkersSitWhereTheMapPutsThem) {
  Draw();  // the map starts (its view is set) on the first frame
  ASSERT_TRUE(map->IsInitialized());
  // A place a little north-east of the centre, and the user right on it.
  GameObject* place = Marker("Marker", {52.5212, 13.4075}, "Pin");
  view->userMarker = Marker("Me", map->initialCenter, nullptr);
  Draw();

  const platform::Vec2 p = MapLayer::Project(MapLayer::ViewOf(*view, *map, renderer.width(), renderer.height()), *map,
                                             place->transform().position());
  // The 20 pixels keep the place clear of the user marker in the middle, so that each of the two
  // colour samples hits its own marker. A smaller y is further up, since rows are counted from the
  // top.
  EXPECT_GT(p.x, renderer.width() / 2.0f + 20);
  EXPECT_LT(p.y, renderer.height() / 2.0f - 20) << "north is up";
  const Pixel pin = At(static_cast<int>(p.x), static_cast<int>(p.y));
  EXPECT_TRUE(pin.r > 180 && pin.g < 90 && pin.b < 90) << pin;
  const Pixel user = At(renderer.width() / 2, renderer.height() / 2);
  EXPECT_TRUE(user.b > 180 && user.r < 90) << user;

  // A hidden marker is not drawn; the ground shows there instead.
  place->SetActive(false);
  Draw();
  // Kept for the last check too: the map does not move in between, so the same point without a pin
  // must give the same colour again.
  const Pixel ground = At(static_cast<int>(p.x), static_cast<int>(p.y));
  EXPECT_FALSE(ground.r > 180 && ground.g < 90) << ground;

  // Without a tag the view names no place markers, though untagged objects carry the empty one.
  place->SetActive(true);
  place->SetTag("");
  view->placeMarkerTag.clear();
  Draw();
  EXPECT_EQ(At(static_cast<int>(p.x), static_cast<int>(p.y)), ground);
}

TEST_F(MapRenderTest, APlaceNameTooLongForTheRoomToTheEdgeEndsInAnEllipsis) {
  Draw();
  ASSERT_TRUE(map->IsInitialized());
  const auto named = [&](const std::string& name, LatLon at) {
    GameObject* pin = Marker(name, at, "Pin");
    // The label hangs under its pin, which is how the last lines find the pin's place again
    // through the label's parent.
    auto* label = engine.CreateGameObject("Name", &pin->transform())->AddComponent<platform::ui::Text>();
    label->text = name;
    return label;
  };
  platform::ui::Text* shortName = named("Museum", map->initialCenter);
  // East of the centre, with far less room to the edge than the name needs.
  platform::ui::Text* longName =
      named("The Museum of Egyptian Antiquities, known commonly as the Egyptian Museum or the Museum of Cairo",
            {52.52, 13.4095});
  Draw();
  const platform::render::TextLayout* whole = renderer.texts().Find(shortName);
  const platform::render::TextLayout* cut = renderer.texts().Find(longName);
  ASSERT_TRUE(whole && cut) << "the names are drawn";
  ASSERT_EQ(whole->lines().size(), 1u);
  EXPECT_EQ(whole->lines()[0].text, "Museum");
  ASSERT_EQ(cut->lines().size(), 1u);
  EXPECT_TRUE(cut->cut());
  EXPECT_TRUE(cut->lines()[0].text.ends_with(platform::render::TextLayout::kEllipsis)) << cut->lines()[0].text;
  const platform::Vec2 p = MapLayer::Project(MapLayer::ViewOf(*view, *map, renderer.width(), renderer.height()), *map,
                                             longName->transform().parent()->position());
  EXPECT_LE(p.x + cut->width(), renderer.width()) << "the name runs off the map";
}

TEST_F(MapRenderTest, TheMapIsDrawnOnlyBehindTheMapScreenTheViewNames) {
  GameObject* other = &Screen("Map", false)->gameObject();
  struct Case {
    const char* name;
    std::function<void()> change;
    bool mapDrawn;
  };
  const Case cases[] = {
      {"its map screen shown", [] {}, true},
      {"its map screen hidden", [&] { mapScreen->gameObject().SetActive(false); }, false},
      {"another screen shown, whatever its name",
       [&] {
         mapScreen->gameObject().SetActive(false);
         other->SetActive(true);
       },
       false},
      {"another screen shown that the view names with its map",
       [&] {
         mapScreen->gameObject().SetActive(false);
         other->SetActive(true);
         view->screenMaps.push_back({other, map, {}, {}});
       },
       true},
      {"that screen named but hidden, the map screen too",
       [&] {
         mapScreen->gameObject().SetActive(false);
         view->screenMaps.push_back({other, map, {}, {}});
       },
       false},
      {"the map's object inactive", [&] { mapObject->SetActive(false); }, false},
      {"no map named", [&] { view->map.Reset(); }, false},
      {"no map screen named", [&] { view->mapScreen.Reset(); }, false},
  };
  // A case changes the standing scene, with the map screen shown and the other hidden, and the
  // lines after the check put it all back. A new kind of change in the table needs its undoing
  // there, or it leaks into the cases that follow.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.change();
    Draw();
    // A point near the bottom left corner, where neither screen has a control, so the colour is
    // the map's ground or the plain background.
    const Pixel free = At(5, renderer.height() - 10);
    EXPECT_EQ(ShowsTheMap(free), c.mapDrawn) << free;
    mapScreen->gameObject().SetActive(true);
    other->SetActive(false);
    mapObject->SetActive(true);
    view->mapScreen = &mapScreen->gameObject();
    view->map = map;
    view->screenMaps.clear();
  }
}

TEST_F(MapRenderTest, CachedTilesFillTheBackgroundAndOtherScreensHideTheMap) {
  auto tile = std::make_shared<platform::Texture>();
  tile->width = tile->height = 256;
  // One opaque colour throughout, so the centre pixel can be compared exactly, wherever in a tile
  // it falls.
  for (int i = 0; i < 256 * 256; ++i) tile->rgba.insert(tile->rgba.end(), {10, 180, 220, 255});
  auto* tiles = mapObject->AddComponent<platform::map::MapTiles>();
  tiles->urlTemplate = "http://127.0.0.1:9/{z}/{x}/{y}.png";
  tiles->fetch = [tile](const std::string&) {
    // The fetch is ready at the first poll with the tile made above and looks at no address, so no
    // network is needed. The lambdas hold the shared pointer by value, which keeps the tile alive.
    return platform::map::TileFetchPoll(
        [tile] { return std::optional<platform::Result<platform::TexturePtr>>(platform::TexturePtr(tile)); });
  };
  for (int i = 0; i < 5; ++i) Draw();  // requested, fetched, collected
  ASSERT_NE(tiles->Cache(), nullptr);
  ASSERT_GT(tiles->Cache()->Size(), 0u);
  EXPECT_EQ(At(renderer.width() / 2, renderer.height() / 2), (Pixel{10, 180, 220}));

  mapScreen->gameObject().SetActive(false);
  Screen("Profile");
  Draw();
  EXPECT_NE(At(renderer.width() / 2, renderer.height() / 2), (Pixel{10, 180, 220}));
}

TEST_F(RenderTest, ScreenshotWritesAPngOfTheAskedSize) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  Transform* login = Screen("Login");
  scene::MakeButton(engine, login, "LoginButton", "Log in");
  engine.Tick(1.0 / 30);
  const std::string path = (dir.path() / "login.png").string();
  const platform::Result<void> written = Screenshot(engine, path, 300, 500);
  ASSERT_TRUE(written) << written.error();

  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  const platform::Result<platform::Texture> decoded = platform::DecodeImage(bytes);
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(decoded->width, 300);
  EXPECT_EQ(decoded->height, 500);
  // The same picture as the renderer's own at that size: background in the corner, the
  // button's blue in its row.
  Renderer same(300, 500);
  same.Render(engine);
  const platform::Texture expected = same.ToTexture();
  EXPECT_EQ(decoded->rgba, expected.rgba);
  const platform::render::UiRow& row = same.layout().rows().at(0);
  // Four bytes a pixel, rows of 300: the point (20, 3) would be at (3 * 300 + 20) * 4 = 3680, with
  // red there and blue at 3682.
  const std::size_t at = (static_cast<std::size_t>(row.box.y + 3) * 300 + static_cast<std::size_t>(row.box.x + 20)) * 4;
  EXPECT_GT(decoded->rgba[at + 2], decoded->rgba[at]) << "not the button's blue";
}

TEST_F(RenderTest, ScreenshotReportsWhatWentWrong) {
  TempDir dir;
  const std::string unwritable = (dir.path() / "no-such-folder" / "x.png").string();
  const std::string zero = (dir.path() / "zero.png").string();
  const struct {
    std::string path;
    int width;
    std::string error;
  } cases[] = {
      {unwritable, 100, "screenshot: cannot write " + unwritable},
      {zero, 0, "screenshot: no picture of 0x100 pixels can be made"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const platform::Result<void> written = Screenshot(engine, c.path, c.width, 100);
    EXPECT_FALSE(written);
    EXPECT_EQ(written.error(), c.error);
  }
  // A picture that cannot be made leaves no empty file behind.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "zero.png"));
}

}  // namespace
}  // namespace rendertest

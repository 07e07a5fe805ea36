// The shared-instance rules and the shell's start-up, on a bare engine.
#include <gtest/gtest.h>

#include <functional>

#include "app/SceneNames.h"
#include "app/account/Singleton.h"
#include "app/account/UIManager.h"
#include "app/map/Mapmanager.h"
#include "platform/device/Device.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"
#include "platform/nav/Popup.h"
#include "scene/SceneKit.h"

namespace {

using platform::Debug;
using platform::Engine;
using platform::GameObject;

// Checks which component Instance() answers with when a scene holds none, one or several, how that
// answer holds up across destruction and scene loads, and how the shell finds and fills its
// popups. Controller keeps the inherited Awake, while Unguarded replaces it so that two copies can
// live side by side. Both carry an id that Place numbers from 1, so an id of 0 belongs to a
// component no test numbered, such as a holder made on demand. A test builds its Engine first and
// then goes through Instance(), usually letting a Tick pass before it searches the scene for
// destroyed objects.
class Controller : public app::Singleton<Controller> {
 public:
  int id = 0;
};

// Skips the duplicate guard, the way a controller that forgets to call it would: the only
// way two live instances can meet in Instance().
class Unguarded : public app::Singleton<Unguarded> {
 public:
  int id = 0;

 protected:
  void Awake() override {}
};

// T must be a component with a public id. Names and ids run together, so a count of 2 gives
// Controller1 with id 1 and Controller2 with id 2, and a count of 0 leaves the scene empty.
template <class T>
void Place(Engine& engine, int count, bool hidden = false) {
  // As a scene file places them: every component wakes once the whole scene is built.
  Engine::ConstructionScope scope(engine);
  for (int i = 1; i <= count; ++i) {
    // The prefix stays the same whatever T is, which is why the Unguarded test also looks for
    // Controller1.
    GameObject* o = engine.CreateGameObject("Controller" + std::to_string(i));
    // Done before AddComponent, so the component sits on an inactive object from the start.
    if (hidden) o->SetActive(false);
    o->AddComponent<T>()->id = i;
  }
}

TEST(Singleton, CasesOfFindingTheSharedInstance) {
  struct Case {
    const char* name;
    int inScene;
    bool hidden;        // placed on an inactive object, as on a screen not shown yet
    bool destroyFound;  // destroy the instance found first, then ask again
    int expectedId;     // what the (second) access answers; 0 is a fresh holder
  };
  const Case cases[] = {
      {"none in the scene: a holder", 0, false, false, 0},
      {"one in the scene", 1, false, false, 1},
      {"one on a hidden screen: still the one, no holder", 1, true, false, 1},
      {"two in the scene: the first to wake leaves, the other stays", 2, false, false, 2},
      {"the only one was destroyed: a holder", 1, false, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the engine and so destroyed after it; the capture is still there while the
    // engine is torn down.
    Debug::Capture log;
    Engine engine;
    Place<Controller>(engine, c.inScene, c.hidden);
    // With an empty scene this first access already makes the holder, and the second access has to
    // find that same one. The pointer must not be used once the object has been destroyed below.
    Controller* found = &Controller::Instance();
    if (c.destroyFound) {
      engine.Destroy(&found->gameObject());
      engine.Tick(0.01);
    }
    Controller& answer = Controller::Instance();
    EXPECT_EQ(answer.id, c.expectedId);
    // The count has to include inactive objects: in the hidden row the one component sits on such
    // an object, and a size of 1 shows that no holder was added beside it.
    EXPECT_EQ(engine.FindAllObjectsOfType<Controller>().size(), 1u);
    if (c.expectedId == 0) {
      EXPECT_EQ(answer.gameObject().name(), "(singleton) Controller");
      EXPECT_EQ(&Controller::Instance(), &answer) << "a second access answers the same holder";
      EXPECT_EQ(answer.gameObject().scene()->name(), "DontDestroyOnLoad");
      EXPECT_TRUE(log.Contains("(singleton) Controller"));
    }
    // This holds for the row with two placed components too, because one of them has left before
    // Instance() looks.
    EXPECT_FALSE(log.Contains("there should never be more than 1 singleton"));
  }
}

TEST(Singleton, SeveralLiveInstancesAnswerTheFirstAndSaySo) {
  Debug::Capture log;
  Engine engine;
  Place<Unguarded>(engine, 2);
  EXPECT_EQ(Unguarded::Instance().id, 1);
  // The whole error list is compared, so a repeated message or an unrelated error fails as well.
  EXPECT_EQ(log.Errors(),
            std::vector<std::string>{"[Singleton] Something went really wrong  - there should never be more than 1 "
                                     "singleton! Reopening the scene might fix it."});
  // No Tick follows, so the next access comes in the same frame and must pass over the destroyed
  // component to reach id 2.
  engine.Destroy(engine.Find("Controller1"));
  EXPECT_EQ(Unguarded::Instance().id, 2) << "a dead instance counts as missing at once";
}

TEST(Singleton, ACopyThatWakesBesideAHiddenInstanceGoes) {
  Engine engine;
  Place<Controller>(engine, 1, /*hidden=*/true);
  // The id is written through the returned pointer, so the copy has to stay allocated until the
  // Tick even if it is already on its way out.
  engine.CreateGameObject("Copy")->AddComponent<Controller>()->id = 2;
  engine.Tick(0.01);
  EXPECT_EQ(engine.Find("Copy"), nullptr) << "destroyed when it woke";
  EXPECT_EQ(Controller::Instance().id, 1);
}

TEST(Singleton, KeptInstanceSurvivesASceneLoadAndTheFreshCopyGoes) {
  Engine engine;
  engine.RegisterScene("A", [](Engine& e) {
    auto* c = e.CreateGameObject("Kept")->AddComponent<Controller>();
    c->id = 1;
    c->_keepAcrossSceneLoads = true;
  });
  engine.RegisterScene("B", [](Engine& e) { e.CreateGameObject("Fresh")->AddComponent<Controller>()->id = 2; });
  ASSERT_TRUE(engine.LoadSceneNow("A"));
  EXPECT_EQ(Controller::Instance().id, 1);
  ASSERT_TRUE(engine.LoadSceneNow("B"));
  engine.Tick(0.01);
  EXPECT_EQ(engine.Find("Fresh"), nullptr) << "destroyed when it woke";
  ASSERT_NE(engine.Find("Kept"), nullptr);
  EXPECT_EQ(Controller::Instance().id, 1);
}

TEST(Singleton, KeptInstanceLeavesItsParentForTheTop) {
  Engine engine;
  GameObject* parent = engine.CreateGameObject("Parent");
  {
    // Holds back waking until the scope closes, so the keep flag set inside is in place when the
    // component wakes.
    Engine::ConstructionScope scope(engine);
    auto* c = engine.CreateGameObject("Child", &parent->transform())->AddComponent<Controller>();
    c->_keepAcrossSceneLoads = true;
  }
  // The old path must fail and the new one succeed: the child was moved, not copied.
  EXPECT_EQ(engine.Find("Parent/Child"), nullptr);
  ASSERT_NE(engine.Find("Child"), nullptr);
  EXPECT_EQ(engine.Find("Child")->scene()->name(), "DontDestroyOnLoad");
}

TEST(Shell, StartKeepsTheScreenOnAndFetchesThePopups) {
  // Device state is reached through a static call, so a setting left by an earlier test could
  // otherwise satisfy the sleep check.
  platform::device::Device::Reset();
  Engine engine;
  {
    Engine::ConstructionScope scope(engine);
    engine.CreateGameObject("UI")->AddComponent<app::UIManager>();
    scene::MakePopup(engine, nullptr, app::names::popup::kInternet);
    scene::MakePopup(engine, nullptr, app::names::popup::kTermUse);
  }
  engine.Tick(0.01);
  auto& ui = app::UIManager::Instance();
  EXPECT_EQ(platform::device::Device::Current().screen.SleepTimeout(), platform::device::ScreenSettings::kNeverSleep);
  EXPECT_TRUE(ui.InternetPopup);
  EXPECT_TRUE(ui.TermConditionPopup) << "fetched by its scene name TermUse";
  EXPECT_FALSE(ui.HelpPopup);

  ui.ShowInternetPop("");
  EXPECT_TRUE(ui.InternetPopup->IsShown());
  ASSERT_EQ(ui.InternetPopup->labels().size(), 1u);
  EXPECT_EQ(ui.InternetPopup->labels()[0], "");
  ui.ShowTermAndConditionPopup();
  EXPECT_TRUE(ui.TermConditionPopup->IsShown());
  // Opened this late so that the match below cannot come from a line written at start-up.
  Debug::Capture log;
  ui.ShowHelpPopUp();  // not in this scene: said, not a crash
  EXPECT_TRUE(log.Contains(app::names::popup::kHelp));
}

// The shell's message box and the map screen's dialogue show a message the same way, and
// a message whose popup is missing still reaches the log.
TEST(Shell, MessagesShowInTheirPopupOrReachTheLog) {
  struct Case {
    const char* popup;
    // A std::function lets one loop drive two managers whose methods have different names.
    std::function<void(const std::string&)> show;
  };
  const Case cases[] = {
      {app::names::popup::kInternet, [](const std::string& m) { app::UIManager::Instance().ShowInternetPop(m); }},
      {app::names::popup::kDialogue, [](const std::string& m) { app::Mapmanager::Instance().ShowDialoguePopup(m); }},
  };
  platform::device::Device::Reset();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.popup);
    // Two popups, each present and then absent, give four runs, each on a new engine.
    for (const bool inScene : {true, false}) {
      Debug::Capture log;
      Engine engine;
      {
        Engine::ConstructionScope scope(engine);
        GameObject* managers = engine.CreateGameObject("Managers");
        managers->SetActive(false);  // not started: the popups are fetched when first used
        managers->AddComponent<app::UIManager>();
        managers->AddComponent<app::Mapmanager>();
        if (inScene) scene::MakePopup(engine, nullptr, c.popup);
      }
      c.show("Password mismatch");
      if (inScene) {
        auto* popup = platform::nav::Popup::Find(c.popup);
        EXPECT_TRUE(popup->IsShown());
        EXPECT_EQ(popup->labels(), std::vector<std::string>{"Password mismatch"});
      } else {
        EXPECT_TRUE(log.HasLine(std::string("Popup not in the scene: ") + c.popup + "; message: Password mismatch"));
      }
    }
  }
}

}  // namespace

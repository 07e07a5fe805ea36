#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Event.h"

using namespace platform;

namespace {

// Records every lifecycle call with its object's name, in one shared journal.
struct Journal {
  std::vector<std::string> calls;
  void Add(const std::string& s) { calls.push_back(s); }
};

class Probe : public Component {
 public:
  explicit Probe(Journal& j) : j_(j) {}
  std::string label = "?";  // set by the builder after AddComponent

 protected:
  void Awake() override { j_.Add(label + ".Awake"); }
  void OnEnable() override { j_.Add(label + ".OnEnable"); }
  void Start() override { j_.Add(label + ".Start"); }
  void Update() override { j_.Add(label + ".Update"); }
  void LateUpdate() override { j_.Add(label + ".LateUpdate"); }
  void FixedUpdate() override { j_.Add(label + ".FixedUpdate"); }
  void OnDisable() override { j_.Add(label + ".OnDisable"); }
  void OnDestroy() override { j_.Add(label + ".OnDestroy"); }

 private:
  Journal& j_;
};

GameObject* MakeProbe(Engine& e, Journal& j, const std::string& label, Transform* parent = nullptr) {
  Engine::ConstructionScope scope(e);
  GameObject* o = e.CreateGameObject(label, parent);
  o->AddComponent<Probe>(j)->label = label;
  return o;
}

TEST(Engine, LifecycleRunsInOrderAndWakesAfterConstruction) {
  Journal j;  // outlives the engine, whose teardown still reports to it
  Engine e;
  GameObject* o = MakeProbe(e, j, "a");
  // The label was set after AddComponent, inside the scope: Awake already sees it.
  EXPECT_EQ(j.calls, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
  j.calls.clear();
  e.clock().SetFixedDeltaTime(0.02);
  e.Tick(0.02);
  EXPECT_EQ(j.calls, (std::vector<std::string>{"a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"}));
  j.calls.clear();
  e.Tick(0.02);
  EXPECT_EQ(j.calls, (std::vector<std::string>{"a.FixedUpdate", "a.Update", "a.LateUpdate"}));
  j.calls.clear();
  e.Destroy(o);
  EXPECT_FALSE(o->IsAlive());
  EXPECT_EQ(e.Find("a"), nullptr);  // dead at once for every lookup
  EXPECT_TRUE(j.calls.empty());     // freed, with its callbacks, at the end of the frame
  e.Tick(0.001);
  EXPECT_EQ(j.calls, (std::vector<std::string>{"a.OnDisable", "a.OnDestroy"}));
}

TEST(Engine, DeactivationCascadesToChildrenAndBack) {
  Journal j;  // outlives the engine, whose teardown still reports to it
  Engine e;
  GameObject* parent = MakeProbe(e, j, "p");
  GameObject* child = MakeProbe(e, j, "c", &parent->transform());
  j.calls.clear();
  parent->SetActive(false);
  EXPECT_EQ(j.calls, (std::vector<std::string>{"p.OnDisable", "c.OnDisable"}));
  EXPECT_TRUE(child->activeSelf());
  EXPECT_FALSE(child->activeInHierarchy());
  EXPECT_TRUE(e.FindObjectsOfType<Probe>().empty());
  j.calls.clear();
  e.Tick(0.001);
  EXPECT_TRUE(j.calls.empty());  // inactive objects get no updates
  parent->SetActive(true);
  EXPECT_EQ(j.calls, (std::vector<std::string>{"p.OnEnable", "c.OnEnable"}));
  EXPECT_EQ(e.FindObjectsOfType<Probe>().size(), 2u);
}

TEST(Engine, ObjectCreatedInactiveWakesWhenFirstActivated) {
  Journal j;  // outlives the engine, whose teardown still reports to it
  Engine e;
  GameObject* o = nullptr;
  {
    Engine::ConstructionScope scope(e);
    o = e.CreateGameObject("late");
    o->SetActive(false);
    o->AddComponent<Probe>(j)->label = "late";
  }
  EXPECT_TRUE(j.calls.empty());
  o->SetActive(true);
  EXPECT_EQ(j.calls, (std::vector<std::string>{"late.Awake", "late.OnEnable"}));
}

TEST(Engine, ComponentEnableFlagCallsEnableAndDisable) {
  Journal j;  // outlives the engine, whose teardown still reports to it
  Engine e;
  GameObject* o = MakeProbe(e, j, "a");
  auto* p = o->GetComponent<Probe>();
  j.calls.clear();
  p->SetEnabled(false);
  p->SetEnabled(false);
  e.Tick(0.01);
  p->SetEnabled(true);
  EXPECT_EQ(j.calls, (std::vector<std::string>{"a.OnDisable", "a.OnEnable"}));
}

TEST(Engine, FindsObjectsByPathTagAndType) {
  Journal j;  // outlives the engine, whose teardown still reports to it
  Engine e;
  GameObject* canvas = e.CreateGameObject("Canvas");
  GameObject* login = e.CreateGameObject("Login", &canvas->transform());
  GameObject* email = MakeProbe(e, j, "Email", &login->transform());
  email->SetTag("Field");
  EXPECT_EQ(e.Find("Canvas/Login/Email"), email);
  EXPECT_EQ(email->Path(), "Canvas/Login/Email");
  EXPECT_EQ(e.Find("Canvas/Nope"), nullptr);
  EXPECT_TRUE(email->CompareTag("Field"));
  login->SetActive(false);
  EXPECT_EQ(e.Find("Canvas/Login/Email"), email) << "paths find inactive objects too";
  EXPECT_EQ(e.FindObjectOfType<Probe>(), nullptr) << "type lookups skip inactive ones";
}

TEST(Engine, WeakHandleGoesNullWhenTargetDies) {
  Journal j;  // outlives the engine, whose teardown still reports to it
  Engine e;
  GameObject* o = MakeProbe(e, j, "a");
  Weak<Probe> weak = o->GetComponent<Probe>();
  Weak<GameObject> weakObject = o;
  ASSERT_TRUE(weak);
  e.Destroy(o);
  EXPECT_FALSE(weak) << "dead before it is freed";
  EXPECT_FALSE(weakObject);
  e.Tick(0.01);
  EXPECT_EQ(weak.Get(), nullptr) << "and after";
}

TEST(Engine, SceneLoadKeepsObjectsMarkedToSurvive) {
  Journal j;  // outlives the engine, whose teardown still reports to it
  Engine e;
  e.RegisterScene("One", [&](Engine& eng) {
    MakeProbe(eng, j, "keep");
    MakeProbe(eng, j, "drop");
  });
  e.RegisterScene("Two", [&](Engine& eng) { MakeProbe(eng, j, "fresh"); });
  ASSERT_TRUE(e.LoadSceneNow("One"));
  e.DontDestroyOnLoad(e.Find("keep"));
  j.calls.clear();
  e.LoadScene("Two");
  e.Tick(0.01);
  EXPECT_NE(e.Find("keep"), nullptr);
  EXPECT_EQ(e.Find("drop"), nullptr);
  EXPECT_NE(e.Find("fresh"), nullptr);
  EXPECT_EQ(e.ActiveScene()->name(), "Two");
  EXPECT_NE(std::find(j.calls.begin(), j.calls.end(), "drop.OnDestroy"), j.calls.end());
  Debug::Capture log;
  EXPECT_FALSE(e.LoadSceneNow("Missing"));
  EXPECT_TRUE(log.Contains("Missing"));
}

TEST(Engine, InstantiateBuildsTemplateUnderParent) {
  Journal j;  // outlives the engine, whose teardown still reports to it
  Engine e;
  GameObject* list = e.CreateGameObject("List");
  Template card = [&](Transform* parent) {
    GameObject* root = e.CreateGameObject("Card", parent);
    root->AddComponent<Probe>(j)->label = "card";
    e.CreateGameObject("Title", &root->transform());
    return root;
  };
  GameObject* c = e.Instantiate(card, &list->transform());
  EXPECT_EQ(c->transform().parent(), &list->transform());
  EXPECT_EQ(e.Find("List/Card/Title")->transform().parent(), &c->transform());
  EXPECT_EQ(j.calls.front(), "card.Awake");
}

TEST(Engine, DestroyingDuringUpdateIsSafe) {
  Journal j;
  Engine e;
  struct Killer : Component {
    std::vector<GameObject*> victims;
    void Update() override {
      for (GameObject* v : victims) gameObject().engine().Destroy(v);
    }
  };
  GameObject* victim = MakeProbe(e, j, "v");
  GameObject* k = e.CreateGameObject("k");
  k->AddComponent<Killer>()->victims = {victim, k};
  e.Tick(0.01);  // starts both; killer destroys itself and the victim mid-walk
  EXPECT_EQ(e.Find("v"), nullptr);
  EXPECT_EQ(e.Find("k"), nullptr);
  e.Tick(0.01);
  EXPECT_EQ(e.ObjectCount(), 0u);
}

TEST(Engine, DestroyedComponentIsFreedAndItsObjectLivesOn) {
  Journal j;
  Engine e;
  GameObject* o = MakeProbe(e, j, "p");
  GameObject* other = MakeProbe(e, j, "q");
  e.Tick(0.01);
  e.Destroy(o->GetComponent<Probe>());
  e.Tick(0.01);  // frees the component while the object stays
  EXPECT_TRUE(o->IsAlive());
  EXPECT_EQ(o->GetComponent<Probe>(), nullptr);
  j.calls.clear();
  e.Tick(0.01);
  EXPECT_EQ(j.calls, (std::vector<std::string>{"q.Update", "q.LateUpdate"})) << "the freed one is walked no more";
  EXPECT_NE(other->GetComponent<Probe>(), nullptr);
}

TEST(Engine, WorldPositionComposesParents) {
  Engine e;
  GameObject* p = e.CreateGameObject("p");
  p->transform().localPosition = {10, 0, 5};
  p->transform().localScale = {2, 2, 2};
  GameObject* c = e.CreateGameObject("c", &p->transform());
  c->transform().localPosition = {1, 1, 1};
  EXPECT_EQ(c->transform().position(), (Vec3{12, 2, 7}));
  c->transform().SetParent(nullptr);  // keeps world position
  EXPECT_EQ(c->transform().position(), (Vec3{12, 2, 7}));
  EXPECT_EQ(c->transform().parent(), nullptr);
}

// Asks for a scene load from one of the places where app code runs during a frame, and
// notes what it finds right after asking.
class SceneSwitcher : public Component {
 public:
  enum class From { Routine, Update, LateUpdate, Handler };
  From from = From::Update;
  std::vector<std::string>* seen = nullptr;  // outlives the engine
  Event<> pressed;                           // a button's listeners, pressed between frames

 protected:
  void Start() override {
    if (from == From::Routine) StartCoroutine(AskLater());
    if (from == From::Handler) pressed.AddListener([this] { Ask(); });
  }
  void Update() override {
    if (from == From::Update) Ask();
  }
  void LateUpdate() override {
    if (from == From::LateUpdate) Ask();
  }

 private:
  Routine AskLater() {
    co_await NextFrame();
    Ask();
    seen->push_back("routine went on");
  }
  void Ask() {
    Engine& engine = gameObject().engine();
    const bool accepted = engine.LoadSceneNow("Two");
    seen->push_back(std::string(accepted ? "accepted" : "refused") + " in " + engine.ActiveScene()->name() + ", " +
                    (IsAlive() ? "alive" : "dead"));
  }
};

// Keeps a routine of its own running, so the routine list is long when a load comes.
class Waiter : public Component {
 protected:
  void Start() override { StartCoroutine(Wait()); }

 private:
  Routine Wait() {
    for (;;) co_await NextFrame();
  }
};

TEST(Engine, SceneLoadAskedForInsideAFrameHappensAtItsEnd) {
  struct Case {
    const char* name;
    SceneSwitcher::From from;
  };
  const Case kCases[] = {
      {"routine", SceneSwitcher::From::Routine},
      {"Update", SceneSwitcher::From::Update},
      {"LateUpdate", SceneSwitcher::From::LateUpdate},
      {"button handler between frames", SceneSwitcher::From::Handler},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> seen;
    Engine e;
    e.RegisterScene("One", [&](Engine& eng) {
      auto* switcher = eng.CreateGameObject("switcher")->AddComponent<SceneSwitcher>();
      switcher->from = c.from;
      switcher->seen = &seen;
      // Objects after the switcher's: their components and routines come later in the walk.
      for (int i = 0; i < 8; ++i) eng.CreateGameObject("waiter" + std::to_string(i))->AddComponent<Waiter>();
    });
    e.RegisterScene("Two", [](Engine& eng) { eng.CreateGameObject("fresh")->AddComponent<Waiter>(); });
    ASSERT_TRUE(e.LoadSceneNow("One"));
    e.Tick(0.01);  // starts everything; the Update cases ask here
    if (c.from == SceneSwitcher::From::Handler) {
      ASSERT_EQ(e.ActiveScene()->name(), "One");
      e.Find("switcher")->GetComponent<SceneSwitcher>()->pressed.Invoke();
    }
    e.Tick(0.01);  // the routine asks here
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), "accepted in One, alive") << "nothing was freed under the caller";
    if (c.from == SceneSwitcher::From::Routine) {
      EXPECT_EQ(seen.back(), "routine went on");
    }
    EXPECT_EQ(e.ActiveScene()->name(), "Two");
    EXPECT_EQ(e.Find("switcher"), nullptr);
    EXPECT_NE(e.Find("fresh"), nullptr);
    e.Tick(0.01);
    EXPECT_EQ(e.RunningRoutineCount(), 1u) << "only the fresh scene's routine is left";
  }
}

TEST(Engine, CurrentWithoutAnEngineIsAnErrorThatSaysSo) {
  ASSERT_FALSE(Engine::HasCurrent());
  try {
    (void)Engine::Current();
    FAIL() << "no error";
  } catch (const std::logic_error& e) {
    EXPECT_NE(std::string(e.what()).find("no platform::Engine exists"), std::string::npos) << e.what();
  }
  {
    Engine e;
    EXPECT_EQ(&Engine::Current(), &e);
  }
  EXPECT_THROW((void)Engine::Current(), std::logic_error);
}

}  // namespace

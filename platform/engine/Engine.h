#pragma once
// The engine: owns the scene objects, drives their components and routines frame by frame,
// loads scenes by name and keeps the clock. Everything runs on the thread that calls Tick().
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Clock.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Routine.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Template.h"

namespace platform {

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The engine that static lookups (singletons, popups by name) search. The most recently
  // constructed engine that is still alive. Asking when there is none is a programming error:
  // it throws std::logic_error.
  static Engine& Current();
  static bool HasCurrent();

  Clock& clock() { return clock_; }

  // One frame of `dt` seconds: fixed steps, starts, updates, routines, late updates,
  // end-of-frame routines, then the dead are freed and a requested scene load happens.
  void Tick(double dt);

  GameObject* CreateGameObject(std::string name, Transform* parent = nullptr);
  // Builds from a template inside a construction scope: components wake once the whole
  // tree exists, so the fields the template sets are there when Awake runs.
  GameObject* Instantiate(const Template& t, Transform* parent = nullptr);
  void Destroy(GameObject* object);
  void Destroy(Component* component);
  void DontDestroyOnLoad(GameObject* root);

  void RegisterScene(std::string name, SceneBuilder builder);
  // Loads at the end of the current frame.
  void LoadScene(const std::string& name);
  // Loads at once during set-up, before the first frame. Once frames run, and inside a
  // routine, a scene build or a load, it waits for the end of the frame like LoadScene: the
  // caller is then code of an object that the load would free under it. False, with a log
  // line, for a scene that is not registered.
  bool LoadSceneNow(const std::string& name);
  Scene* ActiveScene() const { return active_; }

  // Root objects of every loaded scene (the kept ones included), live ones only.
  std::vector<GameObject*> RootObjects() const;
  // The live object at `path` ("Canvas/Login/Email"), searched from every root; active or not.
  GameObject* Find(const std::string& path) const;
  // The first live object active in the hierarchy with that tag ("MainCamera"), or null.
  GameObject* FindGameObjectWithTag(const std::string& tag) const;
  // Components of type T on live objects that are active in the hierarchy.
  template <class T>
  std::vector<T*> FindObjectsOfType() const;
  template <class T>
  T* FindObjectOfType() const;
  // Components of type T on every live object, active or not (popups hidden by name, say).
  template <class T>
  std::vector<T*> FindAllObjectsOfType() const;

  // Opens a scope in which AddComponent defers Awake/OnEnable until the outermost closes.
  class ConstructionScope {
   public:
    explicit ConstructionScope(Engine& e);
    ~ConstructionScope();
    ConstructionScope(const ConstructionScope&) = delete;
    ConstructionScope& operator=(const ConstructionScope&) = delete;

   private:
    Engine& engine_;
  };

  std::size_t RunningRoutineCount() const;
  std::size_t RunningRoutineCount(const Component* owner) const;
  std::size_t ObjectCount() const { return objects_.size(); }

 private:
  friend class Component;
  friend class GameObject;

  struct RoutineRecord {
    std::uint64_t id;
    std::string name;
    Component* owner;
    Weak<Component> ownerHandle;
    Routine::Handle handle;
    bool stopped = false;
    bool running = false;
  };

  void OnComponentAdded(Component* c);
  void WakeAndEnable(Component* c);
  void Activate(GameObject& object);    // the object became active in the hierarchy
  void Deactivate(GameObject& object);  // the object stopped being active in the hierarchy
  void CallOnDisable(Component* c);
  void MarkDead(GameObject& object);
  void FlushDead();
  void RunStarts();
  template <class F>
  void ForEachRunning(F&& f);

  RoutineHandle StartRoutine(Component* owner, Routine routine, std::string name);
  void StopRoutine(Component* owner, RoutineHandle h);
  void StopRoutines(Component* owner, const std::string* name);
  void Resume(RoutineRecord& r);
  void ScheduleWait(RoutineRecord& r);
  bool WaitHolds(const RoutineRecord& r, bool endOfFrame) const;
  void RunRoutines(bool endOfFrame);
  void ReapRoutines();
  bool SceneLoadMustWait() const;
  const SceneBuilder* RegisteredScene(const std::string& name) const;  // logs a missing one
  void LoadRegisteredScene(const SceneBuilder& builder, const std::string& name);

  Clock clock_;
  double fixedAccumulator_ = 0;
  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<Component*> components_;  // creation order; dead ones leave at FlushDead
  std::vector<GameObject*> dead_;
  std::vector<Component*> deadComponents_;
  std::map<std::string, SceneBuilder> sceneBuilders_;
  std::vector<std::unique_ptr<Scene>> scenes_;
  Scene* active_ = nullptr;
  Scene* kept_ = nullptr;  // objects kept across scene loads
  std::string pendingLoad_;
  int constructionDepth_ = 0;
  std::vector<Weak<Component>> pendingWake_;
  std::vector<std::unique_ptr<RoutineRecord>> routines_;
  std::uint64_t nextRoutineId_ = 1;
  bool framesStarted_ = false;
  int callingComponents_ = 0;  // depth of engine code running component code (not Tick's)
  Engine* previousCurrent_ = nullptr;
};

template <class T>
std::vector<T*> Engine::FindObjectsOfType() const {
  std::vector<T*> out;
  for (const auto& o : objects_) {
    if (!o->IsAlive() || !o->activeInHierarchy()) continue;
    for (const auto& c : o->components())
      if (auto* t = dynamic_cast<T*>(c.get()); t && c->IsAlive()) out.push_back(t);
  }
  return out;
}

template <class T>
std::vector<T*> Engine::FindAllObjectsOfType() const {
  std::vector<T*> out;
  for (const auto& o : objects_) {
    if (!o->IsAlive()) continue;
    for (const auto& c : o->components())
      if (auto* t = dynamic_cast<T*>(c.get()); t && c->IsAlive()) out.push_back(t);
  }
  return out;
}

template <class T>
T* Engine::FindObjectOfType() const {
  for (const auto& o : objects_) {
    if (!o->IsAlive() || !o->activeInHierarchy()) continue;
    for (const auto& c : o->components())
      if (auto* t = dynamic_cast<T*>(c.get()); t && c->IsAlive()) return t;
  }
  return nullptr;
}

}  // namespace platform

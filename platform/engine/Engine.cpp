#include "platform/engine/Engine.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

#include "platform/engine/Debug.h"

namespace platform {
namespace {
Engine* g_current = nullptr;

void ForEachInTree(GameObject& root, const auto& f) {
  f(root);
  // Copy: a callback may add children.
  const auto children = root.transform().children();
  for (Transform* child : children) ForEachInTree(child->gameObject(), f);
}
}  // namespace

Engine::Engine() : previousCurrent_(g_current) {
  g_current = this;
  scenes_.push_back(std::make_unique<Scene>("DontDestroyOnLoad"));
  kept_ = scenes_.back().get();
}

Engine::~Engine() {
  // Tear down as a scene unload would: every live object is destroyed and freed.
  ++callingComponents_;  // for good: an OnDestroy that asks for a load gets none
  for (GameObject* root : RootObjects()) Destroy(root);
  FlushDead();
  for (auto& r : routines_)
    if (r->handle) r->handle.destroy();
  routines_.clear();
  objects_.clear();
  if (g_current == this) g_current = previousCurrent_;
}

Engine& Engine::Current() {
  if (!g_current) {
    throw std::logic_error(
        "Engine::Current() was called while no platform::Engine exists; create the engine "
        "before any component, singleton or lookup that needs it");
  }
  return *g_current;
}

bool Engine::HasCurrent() { return g_current != nullptr; }

// ---- objects ------------------------------------------------------------------------------

GameObject* Engine::CreateGameObject(std::string name, Transform* parent) {
  objects_.push_back(std::make_unique<GameObject>(*this, std::move(name)));
  GameObject* o = objects_.back().get();
  if (parent) {
    o->transform_.parent_ = parent;
    parent->children_.push_back(&o->transform_);
  } else {
    o->scene_ = active_ ? active_ : kept_;
  }
  return o;
}

GameObject* Engine::Instantiate(const Template& t, Transform* parent) {
  ConstructionScope scope(*this);
  return t ? t(parent) : nullptr;
}

void Engine::OnComponentAdded(Component* c) {
  components_.push_back(c);
  if (constructionDepth_ > 0) {
    pendingWake_.emplace_back(c);
    return;
  }
  WakeAndEnable(c);
}

void Engine::WakeAndEnable(Component* c) {
  if (!c->IsAlive() || !c->gameObject().IsAlive() || !c->gameObject().activeInHierarchy()) return;
  if (!c->awoken_) {
    c->awoken_ = true;
    c->Awake();
    // Awake may have destroyed its own object (a duplicate singleton does): then no enable.
    if (!c->IsAlive() || !c->gameObject().IsAlive() || !c->gameObject().activeInHierarchy()) return;
  }
  if (c->enabled_ && !c->enableCalled_) {
    c->enableCalled_ = true;
    c->OnEnable();
  }
}

Engine::ConstructionScope::ConstructionScope(Engine& e) : engine_(e) { ++engine_.constructionDepth_; }

Engine::ConstructionScope::~ConstructionScope() {
  if (--engine_.constructionDepth_ > 0) return;
  ++engine_.callingComponents_;
  // Waking may add components (and so more pending ones): drain by index.
  for (std::size_t i = 0; i < engine_.pendingWake_.size(); ++i) {
    if (Component* c = engine_.pendingWake_[i].Get()) engine_.WakeAndEnable(c);
  }
  engine_.pendingWake_.clear();
  --engine_.callingComponents_;
}

void Engine::Activate(GameObject& object) {
  ForEachInTree(object, [&](GameObject& o) {
    if (!o.activeInHierarchy() || !o.IsAlive()) return;
    const auto count = o.components_.size();
    for (std::size_t i = 0; i < count; ++i) {
      Component* c = o.components_[i].get();
      if (constructionDepth_ > 0 && !c->awoken_) continue;  // wakes when the scope closes
      WakeAndEnable(c);
    }
  });
}

void Engine::CallOnDisable(Component* c) {
  if (c->enableCalled_) {
    c->enableCalled_ = false;
    c->OnDisable();
  }
}

void Engine::Deactivate(GameObject& object) {
  ForEachInTree(object, [&](GameObject& o) {
    for (auto& c : o.components_) {
      CallOnDisable(c.get());
      // An inactive object runs no routines; they do not come back when it is re-activated.
      StopRoutines(c.get(), nullptr);
    }
  });
}

void Engine::Destroy(GameObject* object) {
  if (!object || !object->IsAlive()) return;
  ForEachInTree(*object, [&](GameObject& o) { MarkDead(o); });
}

void Engine::MarkDead(GameObject& o) {
  if (!o.IsAlive()) return;
  o.token_->alive = false;
  for (auto& c : o.components_) {
    if (c->IsAlive()) deadComponents_.push_back(c.get());
    c->token_->alive = false;
  }
  dead_.push_back(&o);
}

void Engine::Destroy(Component* component) {
  if (!component || !component->IsAlive()) return;
  component->token_->alive = false;
  deadComponents_.push_back(component);
}

void Engine::DontDestroyOnLoad(GameObject* root) {
  if (!root || !root->IsAlive()) return;
  if (root->transform().parent()) {
    Debug::LogError("DontDestroyOnLoad only works for root objects; detach it first: " + root->Path());
    return;
  }
  root->scene_ = kept_;
}

void Engine::FlushDead() {
  // Callbacks below may destroy more: loop until nothing new was marked.
  while (!deadComponents_.empty() || !dead_.empty()) {
    auto comps = std::move(deadComponents_);
    deadComponents_.clear();
    for (Component* c : comps) {
      if (c->destroyCalled_) continue;
      c->destroyCalled_ = true;
      CallOnDisable(c);
      if (c->awoken_) c->OnDestroy();
    }
    for (Component* c : comps) StopRoutines(c, nullptr);
    auto objs = std::move(dead_);
    dead_.clear();
    // Flags rather than searches: clearing ten thousand markers at once must stay linear. The
    // walk list lets go first, as it reads the flags of components freed just below.
    std::erase_if(components_, [](Component* c) { return c->destroyCalled_; });
    // Free components removed on their own (object still alive).
    for (Component* c : comps) {
      GameObject& owner = *c->gameObject_;
      if (!owner.IsAlive()) continue;
      auto& list = owner.components_;
      list.erase(std::remove_if(list.begin(), list.end(), [&](auto& p) { return p.get() == c; }), list.end());
    }
    if (objs.empty()) continue;
    for (GameObject* o : objs) o->freeing_ = true;
    std::vector<Transform*> parents;
    for (GameObject* o : objs) {
      Transform* parent = o->transform_.parent_;
      if (parent && !parent->gameObject().freeing_ && parent->gameObject().IsAlive()) parents.push_back(parent);
    }
    std::sort(parents.begin(), parents.end());
    parents.erase(std::unique(parents.begin(), parents.end()), parents.end());
    for (Transform* parent : parents)
      std::erase_if(parent->children_, [](Transform* t) { return t->gameObject().freeing_; });
    std::vector<std::unique_ptr<GameObject>> freed;
    for (auto& p : objects_)
      if (p->freeing_) freed.push_back(std::move(p));
    objects_.erase(std::remove(objects_.begin(), objects_.end(), nullptr), objects_.end());
    freed.clear();  // destructors run here, after every OnDestroy of this round
  }
  ReapRoutines();
}

std::vector<GameObject*> Engine::RootObjects() const {
  std::vector<GameObject*> roots;
  for (const auto& o : objects_)
    if (o->IsAlive() && !o->transform().parent()) roots.push_back(o.get());
  return roots;
}

GameObject* Engine::Find(const std::string& path) const {
  if (path.empty()) return nullptr;
  const auto slash = path.find('/');
  const std::string head = path.substr(0, slash);
  for (GameObject* root : RootObjects()) {
    if (root->name() != head) continue;
    if (slash == std::string::npos) return root;
    if (Transform* t = root->transform().Find(path.substr(slash + 1))) return &t->gameObject();
  }
  return nullptr;
}

GameObject* Engine::FindGameObjectWithTag(const std::string& tag) const {
  for (const auto& o : objects_)
    if (o->IsAlive() && o->CompareTag(tag) && o->activeInHierarchy()) return o.get();
  return nullptr;
}

// ---- scenes -------------------------------------------------------------------------------

void Engine::RegisterScene(std::string name, SceneBuilder builder) {
  sceneBuilders_[std::move(name)] = std::move(builder);
}

void Engine::LoadScene(const std::string& name) { pendingLoad_ = name; }

bool Engine::LoadSceneNow(const std::string& name) {
  const SceneBuilder* builder = RegisteredScene(name);
  if (!builder) return false;
  if (SceneLoadMustWait()) {
    pendingLoad_ = name;
  } else {
    LoadRegisteredScene(*builder, name);
  }
  return true;
}

bool Engine::SceneLoadMustWait() const {
  // Before the first frame only set-up code asks, unless it runs inside a routine, a scene
  // build or a load. Once frames run, the callers are components and routines during a
  // frame, or input handlers (a button's listeners) between frames. Either way the load
  // would free objects whose code is still running, and the walks over components and
  // routines would go on over freed ones.
  return framesStarted_ || callingComponents_ > 0 || constructionDepth_ > 0;
}

const SceneBuilder* Engine::RegisteredScene(const std::string& name) const {
  const auto it = sceneBuilders_.find(name);
  if (it != sceneBuilders_.end()) return &it->second;
  Debug::LogError("Scene '" + name + "' is not registered");
  return nullptr;
}

void Engine::LoadRegisteredScene(const SceneBuilder& builder, const std::string& name) {
  ++callingComponents_;  // an OnDestroy below that asks for a load gets it at a frame's end
  for (GameObject* root : RootObjects())
    if (root->scene_ != kept_) Destroy(root);
  FlushDead();
  --callingComponents_;
  std::erase_if(scenes_, [&](const auto& s) { return s.get() != kept_; });
  scenes_.push_back(std::make_unique<Scene>(name));
  active_ = scenes_.back().get();
  // So does an Awake or OnEnable of the new scene: the construction scope is open.
  ConstructionScope scope(*this);
  builder(*this);
}

// ---- the frame ----------------------------------------------------------------------------

template <class F>
void Engine::ForEachRunning(F&& f) {
  // Components added during the walk join next frame; removals wait for FlushDead.
  const std::size_t count = components_.size();
  for (std::size_t i = 0; i < count && i < components_.size(); ++i) {
    Component* c = components_[i];
    if (c->started_ && c->IsActiveAndEnabled()) f(c);
  }
}

void Engine::RunStarts() {
  const std::size_t count = components_.size();
  for (std::size_t i = 0; i < count && i < components_.size(); ++i) {
    Component* c = components_[i];
    if (!c->started_ && c->IsActiveAndEnabled()) {
      c->started_ = true;
      c->Start();
    }
  }
}

void Engine::Tick(double dt) {
  framesStarted_ = true;
  clock_.BeginFrame(dt);
  RunStarts();
  fixedAccumulator_ += clock_.DeltaTime();
  const double step = clock_.FixedDeltaTime();
  int steps = 0;
  while (fixedAccumulator_ >= step && steps < 8) {  // a long frame does not spiral
    fixedAccumulator_ -= step;
    ++steps;
    ForEachRunning([](Component* c) { c->FixedUpdate(); });
  }
  if (steps == 8) fixedAccumulator_ = 0;
  ForEachRunning([](Component* c) { c->Update(); });
  RunRoutines(false);
  ForEachRunning([](Component* c) { c->LateUpdate(); });
  RunRoutines(true);
  FlushDead();
  if (!pendingLoad_.empty()) {
    // Taken first: a load asked for during this one (by an OnDestroy or an Awake) waits for
    // the next frame's end.
    const std::string name = std::exchange(pendingLoad_, {});
    if (const SceneBuilder* builder = RegisteredScene(name)) LoadRegisteredScene(*builder, name);
  }
}

// ---- routines -----------------------------------------------------------------------------

RoutineHandle Engine::StartRoutine(Component* owner, Routine routine, std::string name) {
  if (!routine || !owner->IsAlive() || !owner->gameObject().activeInHierarchy()) return {};
  auto rec = std::make_unique<RoutineRecord>();
  rec->id = nextRoutineId_++;
  rec->name = std::move(name);
  rec->owner = owner;
  rec->ownerHandle = owner;
  rec->handle = routine.Release();
  RoutineRecord& r = *rec;
  routines_.push_back(std::move(rec));
  const RoutineHandle h{r.id};
  Resume(r);  // runs to its first wait, like a plain call
  return h;
}

void Engine::Resume(RoutineRecord& r) {
  r.running = true;
  ++callingComponents_;
  r.handle.resume();
  --callingComponents_;
  r.running = false;
  auto& promise = r.handle.promise();
  if (promise.error) {
    try {
      std::rethrow_exception(promise.error);
    } catch (const std::exception& e) {
      Debug::LogError(std::string("Routine ended by an exception: ") + e.what());
    } catch (...) {
      Debug::LogError("Routine ended by an exception");
    }
    promise.error = nullptr;
    r.stopped = true;
  }
  if (r.handle.done()) r.stopped = true;
  if (!r.stopped) ScheduleWait(r);
}

void Engine::ScheduleWait(RoutineRecord& r) {
  WaitState& w = r.handle.promise().wait;
  if (w.setInFrame >= 0) return;  // already scheduled
  w.setInFrame = clock_.FrameCount();
  if (w.kind == WaitKind::ScaledSeconds) w.until = clock_.Time() + w.seconds;
  if (w.kind == WaitKind::RealSeconds) w.until = clock_.UnscaledTime() + w.seconds;
}

bool Engine::WaitHolds(const RoutineRecord& r, bool endOfFrame) const {
  const WaitState& w = r.handle.promise().wait;
  if (endOfFrame) return w.kind == WaitKind::EndOfFrame;
  if (w.kind == WaitKind::EndOfFrame || w.setInFrame >= clock_.FrameCount()) return false;
  switch (w.kind) {
    case WaitKind::None:
    case WaitKind::NextFrame:
      return true;
    case WaitKind::ScaledSeconds:
      return clock_.Time() >= w.until;
    case WaitKind::RealSeconds:
      return clock_.UnscaledTime() >= w.until;
    case WaitKind::Predicate:
      return !w.predicate || w.predicate();
    case WaitKind::EndOfFrame:
      return false;
  }
  return false;
}

void Engine::RunRoutines(bool endOfFrame) {
  // Routines started while this runs are appended; they already ran up to their first wait.
  // None is removed before ReapRoutines below, as scene loads wait for the frame's end.
  const std::size_t count = routines_.size();
  for (std::size_t i = 0; i < count; ++i) {
    RoutineRecord& r = *routines_[i];
    if (r.stopped || !r.ownerHandle.Get()) {
      r.stopped = true;
      continue;
    }
    if (!WaitHolds(r, endOfFrame)) continue;
    r.handle.promise().wait = WaitState{};
    Resume(r);
  }
  ReapRoutines();
}

void Engine::ReapRoutines() {
  std::erase_if(routines_, [](const std::unique_ptr<RoutineRecord>& r) {
    if (!r->ownerHandle.Get()) r->stopped = true;
    if (!r->stopped || r->running) return false;
    r->handle.destroy();
    return true;
  });
}

void Engine::StopRoutine(Component* owner, RoutineHandle h) {
  for (auto& r : routines_)
    if (r->owner == owner && r->id == h.id) r->stopped = true;
}

void Engine::StopRoutines(Component* owner, const std::string* name) {
  for (auto& r : routines_)
    if (r->owner == owner && (!name || r->name == *name)) r->stopped = true;
}

std::size_t Engine::RunningRoutineCount(const Component* owner) const {
  return static_cast<std::size_t>(std::count_if(routines_.begin(), routines_.end(), [&](const auto& r) {
    return r->owner == owner && !r->stopped && r->ownerHandle.Get();
  }));
}

std::size_t Engine::RunningRoutineCount() const {
  return static_cast<std::size_t>(std::count_if(routines_.begin(), routines_.end(),
                                                [](const auto& r) { return !r->stopped && r->ownerHandle.Get(); }));
}

}  // namespace platform

#pragma once
// Gives a controller type one shared instance that any code can reach without a reference
// of its own: the one in the scene, or a holder object made on first use.
#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <typeinfo>

#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"

namespace app {

template <class T>
class Singleton : public platform::Component {
 public:
  // Set in the scene: move the object to the top of the tree and keep it across scene loads.
  bool _keepAcrossSceneLoads = false;

  // Never null: finds the live instance, or the first one in the loaded scenes, or makes a
  // holder object for a fresh one. A hidden screen's controller counts: it is still the one,
  // and a holder beside it would be a second controller running routines of its own.
  static T& Instance() {
    std::lock_guard guard(_lock);
    if (T* live = _instance.Get()) return *live;
    platform::Engine& engine = platform::Engine::Current();
    const auto found = engine.FindAllObjectsOfType<T>();
    if (!found.empty()) {
      _instance = found.front();
      if (found.size() > 1)
        platform::Debug::LogError(
            "[Singleton] Something went really wrong  - there should never be more than 1 singleton! "
            "Reopening the scene might fix it.");
      return *found.front();
    }
    const std::string holderName = "(singleton) " + TypeName();
    platform::GameObject* holder = engine.CreateGameObject(holderName);
    T* created = holder->AddComponent<T>();
    _instance = created;
    engine.DontDestroyOnLoad(holder);
    platform::Debug::Log("[Singleton] No " + TypeName() + " in the scene, so the holder '" + holderName +
                         "' was created and is kept across scene loads.");
    return *created;
  }

  static bool HasLiveInstance() { return _instance.Get() != nullptr; }

 protected:
  // The duplicate guard: derived classes that wake must call this first and stop when it
  // answers false (their object is already destroyed). It counts the instances Instance()
  // looks at, hidden ones included, so the two never disagree about which is the one.
  bool AwakeSingleton() {
    platform::Engine& engine = gameObject().engine();
    if (engine.FindAllObjectsOfType<T>().size() > 1) {
      engine.Destroy(&gameObject());
      return false;
    }
    if (_keepAcrossSceneLoads) {
      transform().SetParent(nullptr);
      engine.DontDestroyOnLoad(&gameObject());
    }
    return true;
  }
  void Awake() override { AwakeSingleton(); }

 private:
  static std::string TypeName() {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status),
                                                     std::free);
    std::string name = status == 0 && demangled ? demangled.get() : typeid(T).name();
    const auto colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
  }

  static inline platform::Weak<T> _instance;
  static inline std::mutex _lock;
};

}  // namespace app

#pragma once
// Base of everything that lives on a scene object and is driven by the main loop. Over its
// life a component receives, in order: Awake, OnEnable, Start (once, before its first
// Update), Update / LateUpdate every frame and FixedUpdate on the fixed step, OnDisable,
// OnDestroy. Routines it starts belong to it and end with it.
#include <memory>
#include <string>

#include "platform/engine/Routine.h"
#include "platform/engine/Weak.h"

namespace platform {

class Engine;
class GameObject;
class Transform;

class Component {
 public:
  Component();
  virtual ~Component();
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  GameObject& gameObject() const { return *gameObject_; }
  Transform& transform() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool value);
  bool IsActiveAndEnabled() const;
  bool IsAlive() const { return token_->alive; }

  // Starts `routine` on this component and runs it up to its first wait, as a call would.
  // An inactive or dead component starts nothing and answers an empty handle.
  RoutineHandle StartCoroutine(Routine routine, std::string name = {});
  void StopCoroutine(RoutineHandle handle);
  void StopCoroutine(const std::string& name);
  void StopAllCoroutines();

  template <class T>
  T* GetComponent() const;

  const std::shared_ptr<LifeToken>& lifeToken() const { return token_; }

 protected:
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void FixedUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

 private:
  friend class Engine;
  friend class GameObject;

  GameObject* gameObject_ = nullptr;
  std::shared_ptr<LifeToken> token_ = std::make_shared<LifeToken>();
  bool enabled_ = true;
  bool awoken_ = false;
  bool enableCalled_ = false;  // OnEnable ran and OnDisable has not yet
  bool started_ = false;
  bool destroyCalled_ = false;
};

}  // namespace platform

#include "platform/engine/GameObject.h"

namespace platform {
template <class T>
T* Component::GetComponent() const {
  return gameObject_->GetComponent<T>();
}
}  // namespace platform

#pragma once
// A node of the scene: name, tag, active flag, transform, children and components.
// Deactivating an object disables its components and those of its children; destroying it
// marks it dead at once and frees it at the end of the frame.
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/engine/Transform.h"
#include "platform/engine/Weak.h"

namespace platform {

class Component;
class Engine;
class Scene;

class GameObject {
 public:
  GameObject(Engine& engine, std::string name);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(const std::string& tag) const { return tag_ == tag; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const;
  void SetActive(bool active);
  bool IsAlive() const { return token_->alive; }

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  Engine& engine() const { return engine_; }
  Scene* scene() const;
  // The path from the root, "Canvas/Login/Email", as the scenario files address objects.
  std::string Path() const;

  template <class T, class... Args>
  T* AddComponent(Args&&... args);
  template <class T>
  T* GetComponent() const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  const std::shared_ptr<LifeToken>& lifeToken() const { return token_; }

 private:
  friend class Engine;
  friend class Transform;
  Component* Attach(std::unique_ptr<Component> c);
  void OnHierarchyChanged(bool wasActive);
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const;

  Engine& engine_;
  std::string name_;
  std::string tag_ = "Untagged";
  bool activeSelf_ = true;
  Scene* scene_ = nullptr;  // set on roots; children take their root's
  bool freeing_ = false;    // dead and freed at the end of this frame's flush
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
  std::shared_ptr<LifeToken> token_ = std::make_shared<LifeToken>();
};

}  // namespace platform

// Component needs GameObject declared and the templates below need Component complete.
#include "platform/engine/Component.h"

namespace platform {

template <class T, class... Args>
T* GameObject::AddComponent(Args&&... args) {
  static_assert(std::is_base_of_v<Component, T>);
  return static_cast<T*>(Attach(std::make_unique<T>(std::forward<Args>(args)...)));
}

template <class T>
T* GameObject::GetComponent() const {
  for (const auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get()); t && c->IsAlive()) return t;
  return nullptr;
}

template <class T>
void GameObject::CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
  if (!IsAlive() || (!includeInactive && !activeSelf_)) return;
  for (const auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get()); t && c->IsAlive()) out.push_back(t);
  for (Transform* child : transform_.children()) child->gameObject().CollectInChildren(out, includeInactive);
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  CollectInChildren(out, includeInactive);
  return out;
}

}  // namespace platform

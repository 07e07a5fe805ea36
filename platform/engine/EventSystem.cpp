/*
 * Keeps the registered pointer tests in one static list and lets the newest answer; each
 * Registration erases its own entry by id, so they can end in any order.
 */
#include "platform/engine/EventSystem.h"

#include <utility>
#include <vector>

#include "platform/engine/Input.h"

namespace platform {

namespace {
struct Entry {
  std::uint64_t id;
  EventSystem::PointerTest test;
};

std::vector<Entry>& Tests() {
  static std::vector<Entry> tests;
  return tests;
}

std::uint64_t& NextId() {
  static std::uint64_t next = 1;
  return next;
}

void Remove(std::uint64_t id) {
  // Id 0 marks an empty or moved-from Registration; real ids start at 1.
  if (id == 0) return;
  std::erase_if(Tests(), [id](const Entry& e) { return e.id == id; });
}
}  // namespace

EventSystem::Registration::Registration(Registration&& o) noexcept : id_(std::exchange(o.id_, 0)) {}

EventSystem::Registration& EventSystem::Registration::operator=(Registration&& o) noexcept {
  if (this != &o) {
    // Without this the old id would be overwritten and its test could never be removed.
    Remove(id_);
    id_ = std::exchange(o.id_, 0);
  }
  return *this;
}

EventSystem::Registration::~Registration() { Remove(id_); }

bool EventSystem::IsPointerOverGameObject() {
  const Vec3 pointer = Input::mousePosition();
  return IsPointerOver({pointer.x, pointer.y});
}

bool EventSystem::IsPointerOver(Vec2 pointer) {
  const auto& tests = Tests();
  // With tests 1 and 2 registered, only 2 is asked; 1 answers again once 2 is gone.
  return !tests.empty() && tests.back().test && tests.back().test(pointer);
}

EventSystem::Registration EventSystem::SetPointerTest(PointerTest test) {
  const std::uint64_t id = NextId()++;
  Tests().push_back({id, std::move(test)});
  return Registration(id);
}

}  // namespace platform

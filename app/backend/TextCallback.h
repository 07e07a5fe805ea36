#pragma once
// The callbacks of the backend client. A callback bound to a component holds it weakly, so
// an answer that arrives after its receiver was destroyed is dropped.
#include <functional>
#include <string>

#include "platform/engine/Weak.h"

namespace app {

using TextCallback = std::function<void(const std::string& body)>;
using FlagCallback = std::function<void(bool reachable)>;

template <class T>
TextCallback BindText(T* receiver, void (T::*method)(const std::string&)) {
  platform::Weak<T> weak(receiver);
  return [weak, method](const std::string& body) {
    if (T* r = weak.Get()) (r->*method)(body);
  };
}

}  // namespace app

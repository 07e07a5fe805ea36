#pragma once
// A read-only view of one JSON object while it is being decoded, with lenient readers for
// the plain field kinds of a record. The parser behind it never shows in this header.
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/engine/Result.h"

namespace platform::json {

class JsonObject {
 public:
  // Parses `body` and hands its top-level object to `visit`. A body that is not JSON, or
  // whose top level is not an object, is a failure that says why, and is never visited.
  template <class Visit>
  static Result<void> Parse(std::string_view body, Visit&& visit) {
    return ParseImpl(body, &Call<Visit>, &visit);
  }

  // A string is taken as it stands; a number as its decimal text (integers as digits,
  // other numbers in their shortest round-trip form with a "." point). Anything else,
  // and a missing key, leaves `out` untouched.
  void Text(std::string_view key, std::string& out) const;

  // A number or a numeric string with an integral value that fits 32 bits gives that
  // value; any other value gives 0. A missing key or null leaves `out` untouched.
  void Int(std::string_view key, std::int32_t& out) const;

  // The numbers of the array under `key`, in order; an element that is not a number, or a
  // value that is not an array, leaves `out` empty.
  void Numbers(std::string_view key, std::vector<double>& out) const;

  // Visits the nested object under `key`; a value of any other kind is not visited.
  template <class Visit>
  void Object(std::string_view key, Visit&& visit) const {
    ObjectImpl(key, &Call<Visit>, &visit);
  }

  // Visits each object element of the array under `key`, in array order; elements that
  // are not objects are skipped, and a value that is not an array visits nothing.
  template <class Visit>
  void List(std::string_view key, Visit&& visit) const {
    ListImpl(key, &Call<Visit>, &visit);
  }

 private:
  using Callback = void (*)(const JsonObject&, void* context);

  explicit JsonObject(const void* node) : node_(node) {}

  template <class Visit>
  static void Call(const JsonObject& object, void* context) {
    (*static_cast<std::remove_reference_t<Visit>*>(context))(object);
  }

  static Result<void> ParseImpl(std::string_view body, Callback callback, void* context);
  void ObjectImpl(std::string_view key, Callback callback, void* context) const;
  void ListImpl(std::string_view key, Callback callback, void* context) const;
  const void* Find(std::string_view key) const;

  const void* node_;  // the parser's object node; lives as long as the Parse call
};

}  // namespace platform::json

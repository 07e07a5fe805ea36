#pragma once
// A read-only view of any JSON value of a document being read: for files whose top level or
// nesting the record tables do not cover (an array at the top, arrays of arrays, members whose
// keys are data). The parser behind it never shows in this header.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/engine/Result.h"

namespace platform::json {

class JsonValue {
 public:
  // Parses `text` and hands its top-level value, of whatever kind, to `visit`. Text that is
  // not JSON is a failure that says why, and is never visited. The views handed out live as
  // long as that call.
  template <class Visit>
  static Result<void> Parse(std::string_view text, Visit&& visit) {
    return ParseImpl(text, &Call<Visit>, &visit);
  }

  // A missing member or element is a null view.
  bool IsNull() const;
  bool IsObject() const;
  bool IsArray() const;
  bool IsString() const;
  bool IsNumber() const;

  // The text of a string; any other kind gives none.
  std::optional<std::string_view> String() const;
  // Any number, as a double; any other kind gives none.
  std::optional<double> Number() const;
  // A number written as a whole number ("12", "-3", not "12.0") that fits 64 bits; anything
  // else gives none.
  std::optional<std::int64_t> Integer() const;

  // Elements of an array or members of an object; 0 for any other kind.
  std::size_t Size() const;
  // The element at `index` of an array; a null view past its end or on another kind.
  JsonValue operator[](std::size_t index) const;
  // The member `key` of an object; a null view when it is missing or on another kind.
  JsonValue Get(std::string_view key) const;
  // The members of an object, in the document's key order; none for another kind.
  std::vector<std::pair<std::string_view, JsonValue>> Members() const;

  // The elements of an array, for range-for; none for another kind.
  class Iterator {
   public:
    JsonValue operator*() const { return (*array_)[index_]; }
    Iterator& operator++() {
      ++index_;
      return *this;
    }
    bool operator!=(const Iterator& other) const { return index_ != other.index_; }

   private:
    friend class JsonValue;
    Iterator(const JsonValue* array, std::size_t index) : array_(array), index_(index) {}
    const JsonValue* array_;
    std::size_t index_;
  };
  Iterator begin() const { return {this, 0}; }
  Iterator end() const { return {this, Size()}; }

 private:
  using Callback = void (*)(const JsonValue&, void* context);

  explicit JsonValue(const void* node) : node_(node) {}

  template <class Visit>
  static void Call(const JsonValue& value, void* context) {
    (*static_cast<std::remove_reference_t<Visit>*>(context))(value);
  }

  static Result<void> ParseImpl(std::string_view text, Callback callback, void* context);

  const void* node_;  // the parser's node, or null for a missing value
};

}  // namespace platform::json

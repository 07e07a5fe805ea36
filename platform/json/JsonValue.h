#pragma once
// A read-only view of any JSON value of a document being read: for files whose top level or
// nesting the record tables do not cover (an array at the top, arrays of arrays, members whose
// keys are data). The parser behind it never shows in this header.
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/engine/Result.h"

namespace platform::json {

class JsonDocument;

class JsonValue {
 public:
  // A view into a document that goes away with this statement would dangle from its first
  // use; keep the document (or a reference to it) instead.
  JsonValue(JsonDocument&&) = delete;
  JsonValue(const JsonValue&) = default;
  JsonValue& operator=(const JsonValue&) = default;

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
  // true or false; any other kind gives none.
  std::optional<bool> Bool() const;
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
  // The same, so that a path reads as answer["data"][0]["id"].
  JsonValue operator[](std::string_view key) const { return Get(key); }
  // Whether an object has the member `key`, null or not.
  bool Has(std::string_view key) const;
  // The members of an object, in the document's key order; none for another kind.
  std::vector<std::pair<std::string_view, JsonValue>> Members() const;

  // The value as compact JSON text, broken UTF-8 replaced by U+FFFD; a missing value is "null".
  std::string Dump() const;

  // The same JSON value: equal kinds and contents (numbers by value).
  friend bool operator==(const JsonValue& a, const JsonValue& b);
  // A string with this text.
  friend bool operator==(const JsonValue& value, std::string_view text) {
    const auto own = value.String();
    return own && *own == text;
  }
  // A number written as this whole number. Integers only: a fraction would be cut to one.
  template <class N>
  requires std::integral<N> &&(!std::same_as<N, bool>)friend bool operator==(const JsonValue& value, N number) {
    const auto own = value.Integer();
    return own && std::cmp_equal(*own, number);
  }
  // Dump()'s text, for messages and test output.
  friend std::ostream& operator<<(std::ostream& out, const JsonValue& value);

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

 protected:
  explicit JsonValue(const void* node) : node_(node) {}

 private:
  using Callback = void (*)(const JsonValue&, void* context);

  template <class Visit>
  static void Call(const JsonValue& value, void* context) {
    (*static_cast<std::remove_reference_t<Visit>*>(context))(value);
  }

  static Result<void> ParseImpl(std::string_view text, Callback callback, void* context);

  const void* node_;  // the parser's node, or null for a missing value
};

// A parsed document that owns its tree, for a value read in one place and looked at in others
// (an answer a test checks member by member). As a JsonValue it is the top-level value; the
// views it hands out live as long as it or any copy of it (copies share the tree).
class JsonDocument : public JsonValue {
 public:
  // A document holding nothing: a null value.
  JsonDocument() : JsonValue(nullptr) {}
  // Text that is not JSON is a failure that says why.
  static Result<JsonDocument> Parse(std::string_view text);

 private:
  JsonDocument(std::shared_ptr<const void> tree, const void* root) : JsonValue(root), tree_(std::move(tree)) {}

  std::shared_ptr<const void> tree_;
};

}  // namespace platform::json

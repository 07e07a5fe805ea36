/*
 * Answers questions about any node of a parsed nlohmann tree through views that hold just a
 * pointer. A null pointer stands for a missing value, and the accessors check for it, so a chain
 * of lookups through absent members ends in a null view instead of failing. JsonValue::ParseImpl
 * keeps the tree for the length of one callback, while JsonDocument::Parse puts it on the heap
 * under shared ownership. Strings and child views point into that tree.
 */
#include "platform/json/JsonValue.h"

#include <limits>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

namespace platform::json {
namespace {

using Json = nlohmann::json;

const Json* AsJson(const void* node) { return static_cast<const Json*>(node); }

}  // namespace

Result<void> JsonValue::ParseImpl(std::string_view text, Callback callback, void* context) {
  Json document;
  try {
    document = Json::parse(text.begin(), text.end());
  } catch (const Json::exception& parseError) {
    // The parser reports through exceptions; they end here as an error value.
    return Failure(parseError.what());
  }
  callback(JsonValue(&document), context);
  return {};
}

bool JsonValue::IsNull() const { return node_ == nullptr || AsJson(node_)->is_null(); }
bool JsonValue::IsObject() const { return node_ != nullptr && AsJson(node_)->is_object(); }
bool JsonValue::IsArray() const { return node_ != nullptr && AsJson(node_)->is_array(); }
bool JsonValue::IsString() const { return node_ != nullptr && AsJson(node_)->is_string(); }
bool JsonValue::IsNumber() const { return node_ != nullptr && AsJson(node_)->is_number(); }

std::optional<std::string_view> JsonValue::String() const {
  if (!IsString()) return std::nullopt;
  return std::string_view(AsJson(node_)->get_ref<const std::string&>());
}

std::optional<bool> JsonValue::Bool() const {
  if (node_ == nullptr || !AsJson(node_)->is_boolean()) return std::nullopt;
  return AsJson(node_)->get<bool>();
}

std::optional<double> JsonValue::Number() const {
  if (!IsNumber()) return std::nullopt;
  return AsJson(node_)->get<double>();
}

std::optional<std::int64_t> JsonValue::Integer() const {
  if (node_ == nullptr) return std::nullopt;
  const Json& value = *AsJson(node_);
  // Unsigned is tested first because is_number_integer is true for it too. Above
  // 9223372036854775807 the value has no int64 form, and the signed read below would turn it
  // negative.
  if (value.is_number_unsigned()) {
    const auto wide = value.get<std::uint64_t>();
    if (wide > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(wide);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  return std::nullopt;
}

std::size_t JsonValue::Size() const {
  if (!IsArray() && !IsObject()) return 0;
  return AsJson(node_)->size();
}

JsonValue JsonValue::operator[](std::size_t index) const {
  if (!IsArray() || index >= AsJson(node_)->size()) return JsonValue(nullptr);
  return JsonValue(&(*AsJson(node_))[index]);
}

JsonValue JsonValue::Get(std::string_view key) const {
  if (!IsObject()) return JsonValue(nullptr);
  const Json& object = *AsJson(node_);
  const auto it = object.find(std::string(key));
  // A member holding JSON null gets a view of that node, not a null pointer. IsNull is true for
  // both; Has tells them apart.
  return JsonValue(it == object.end() ? nullptr : &*it);
}

std::vector<std::pair<std::string_view, JsonValue>> JsonValue::Members() const {
  std::vector<std::pair<std::string_view, JsonValue>> members;
  if (!IsObject()) return members;
  // Json's object type is a std::map by default, so members come sorted by key: {"b":1,"a":2}
  // lists "a" first.
  for (const auto& [key, value] : AsJson(node_)->get_ref<const Json::object_t&>()) {
    members.emplace_back(key, JsonValue(&value));
  }
  return members;
}

bool JsonValue::Has(std::string_view key) const {
  if (!IsObject()) return false;
  const Json& object = *AsJson(node_);
  return object.find(std::string(key)) != object.end();
}

std::string JsonValue::Dump() const {
  if (node_ == nullptr) return "null";
  return AsJson(node_)->dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool operator==(const JsonValue& a, const JsonValue& b) {
  // A missing value equals a JSON null or another missing value, and nothing else.
  if (a.node_ == nullptr || b.node_ == nullptr) return a.IsNull() && b.IsNull();
  return *AsJson(a.node_) == *AsJson(b.node_);
}

std::ostream& operator<<(std::ostream& out, const JsonValue& value) { return out << value.Dump(); }

Result<JsonDocument> JsonDocument::Parse(std::string_view text) {
  auto tree = std::make_shared<Json>();
  try {
    *tree = Json::parse(text.begin(), text.end());
  } catch (const Json::exception& parseError) {
    return Failure(parseError.what());
  }
  // Taken before the move below empties `tree`. The address stays good in copies of the document,
  // since they share this heap tree.
  const void* root = tree.get();
  // Though typed as const void, the pointer still destroys a Json: make_shared fixed how when it
  // created the object.
  return JsonDocument(std::shared_ptr<const void>(std::move(tree)), root);
}

}  // namespace platform::json

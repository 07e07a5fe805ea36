/*
 * Builds JSON text front to back in one string, with no tree for the containers. Values and keys
 * first pass through BeforeValue, which uses the stack of open containers to place commas and line
 * breaks. Callers must pair each Begin with its End and give each object value a Key; nothing here
 * checks that.
 */
#include "platform/json/JsonWriter.h"

#include <nlohmann/json.hpp>

#include "platform/engine/NumberText.h"
#include "platform/json/JsonString.h"

namespace platform::json {

void JsonWriter::NewLine(std::size_t depth) {
  if (indent_ < 0) return;
  out_ += '\n';
  out_.append(depth * static_cast<std::size_t>(indent_), ' ');
}

void JsonWriter::BeforeValue() {
  // A value after its key continues the line, since Key has already placed the comma and the
  // break.
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (levels_.empty()) return;
  Level& level = levels_.back();
  if (!level.empty) out_ += ',';
  level.empty = false;
  NewLine(levels_.size());
}

void JsonWriter::Open(char bracket, bool object) {
  BeforeValue();
  out_ += bracket;
  levels_.push_back({object, true});
}

void JsonWriter::Close(char bracket) {
  if (levels_.empty()) return;
  const bool empty = levels_.back().empty;
  // Popped before the line break so that the bracket lines up with its container: with indent 2, a
  // top-level object's members stand at column 2 and its closing bracket at 0.
  levels_.pop_back();
  if (!empty) NewLine(levels_.size());
  out_ += bracket;
}

JsonWriter& JsonWriter::BeginObject() {
  Open('{', true);
  return *this;
}

JsonWriter& JsonWriter::EndObject() {
  Close('}');
  return *this;
}

JsonWriter& JsonWriter::BeginArray() {
  Open('[', false);
  return *this;
}

JsonWriter& JsonWriter::EndArray() {
  Close(']');
  return *this;
}

JsonWriter& JsonWriter::Key(std::string_view key) {
  BeforeValue();
  AppendString(key);
  out_ += indent_ < 0 ? ":" : ": ";
  // Set after BeforeValue, which would otherwise consume it and skip the key's own comma.
  afterKey_ = true;
  return *this;
}

JsonWriter& JsonWriter::String(std::string_view text) {
  BeforeValue();
  AppendString(text);
  return *this;
}

JsonWriter& JsonWriter::Int(std::int64_t value) {
  BeforeValue();
  out_ += IntText(value);
  return *this;
}

JsonWriter& JsonWriter::Number(double value) {
  BeforeValue();
  // nlohmann's own digits (Grisu2), which are not always the shortest: clients and stored
  // texts have these.
  out_ += nlohmann::json(value).dump();
  return *this;
}

JsonWriter& JsonWriter::Bool(bool value) {
  BeforeValue();
  out_ += value ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::Null() {
  BeforeValue();
  out_ += "null";
  return *this;
}

JsonWriter& JsonWriter::Raw(std::string_view json) {
  BeforeValue();
  // Neither checked nor re-indented, so malformed input makes the whole text malformed.
  out_ += json;
  return *this;
}

// The qualifier is needed because the member's own name hides the free function.
void JsonWriter::AppendString(std::string_view text) { json::AppendString(out_, text); }

}  // namespace platform::json

#pragma once
// Writes JSON text value by value, for files and answers the record tables do not describe.
// Strings come out as UTF-8 with the quote, the backslash and control characters escaped;
// bytes that are not UTF-8 become U+FFFD instead of failing the whole text.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::json {

class JsonWriter {
 public:
  // With `indent` below 0 the text is compact; otherwise every member and element stands on
  // a line of its own, `indent` spaces deeper than its container, and a key is followed by
  // ": " (empty containers stay "{}" and "[]").
  explicit JsonWriter(int indent = -1) : indent_(indent) {}

  JsonWriter& BeginObject();
  JsonWriter& EndObject();
  JsonWriter& BeginArray();
  JsonWriter& EndArray();
  // The key of the object member whose value comes next.
  JsonWriter& Key(std::string_view key);
  JsonWriter& String(std::string_view text);
  JsonWriter& Int(std::int64_t value);
  // Any other number, in the form clients have always read: digits that read back as the
  // value, with a ".0" on a whole number ("31.0"), positional from 1e-4 up to 1e15 and else
  // as "1e-05" or "1.5e+16". A NaN or an infinity, which JSON has no text for, is null.
  JsonWriter& Number(double value);
  JsonWriter& Bool(bool value);
  JsonWriter& Null();
  // A value already written as JSON text, by another writer, taken as it stands.
  JsonWriter& Raw(std::string_view json);

  const std::string& Text() const { return out_; }

 private:
  struct Level {
    bool object = false;
    bool empty = true;
  };

  void BeforeValue();
  void NewLine(std::size_t depth);
  void Open(char bracket, bool object);
  void Close(char bracket);
  void AppendString(std::string_view text);

  std::string out_;
  std::vector<Level> levels_;
  int indent_;
  bool afterKey_ = false;
};

}  // namespace platform::json

#pragma once
// Field tables for plain records: each record lists its fields once, as (key, member) pairs,
// and the same table drives decoding. A table that misses a member of its record does not
// compile, so a record and its decoder cannot drift apart.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/json/JsonObject.h"

namespace platform::json {

template <class R>
struct TextField {
  using Record = R;
  std::string_view key;
  std::string R::*member;
};

template <class R>
struct IntField {
  using Record = R;
  std::string_view key;
  std::int32_t R::*member;
};

template <class R, class Sub, class SubTable>
struct RecordField {
  using Record = R;
  std::string_view key;
  Sub R::*member;
  SubTable table;
};

template <class R, class Sub, class SubTable>
struct ListField {
  using Record = R;
  std::string_view key;
  std::vector<Sub> R::*member;
  SubTable table;
};

template <class R, class... F>
struct RecordTable {
  using Record = R;
  std::tuple<F...> fields;
};

namespace detail {

// Converts to any member type; used only unevaluated, to count a record's members.
struct AnyMember {
  template <class T>
  operator T() const;
};

template <class T, class... A>
concept BraceInitialisable = requires {
  T{std::declval<A>()...};
};

template <class T, class... A>
constexpr std::size_t MemberCount() {
  if constexpr (BraceInitialisable<T, A..., AnyMember>) {
    return MemberCount<T, A..., AnyMember>();
  } else {
    return sizeof...(A);
  }
}

}  // namespace detail

template <class R>
constexpr TextField<R> Text(std::string_view key, std::string R::*member) {
  return {key, member};
}

template <class R>
constexpr IntField<R> Int(std::string_view key, std::int32_t R::*member) {
  return {key, member};
}

template <class R, class Sub, class... F>
constexpr RecordField<R, Sub, RecordTable<Sub, F...>> Nested(std::string_view key, Sub R::*member,
                                                             const RecordTable<Sub, F...>& table) {
  return {key, member, table};
}

template <class R, class Sub, class... F>
constexpr ListField<R, Sub, RecordTable<Sub, F...>> List(std::string_view key, std::vector<Sub> R::*member,
                                                         const RecordTable<Sub, F...>& table) {
  return {key, member, table};
}

// The table of record R: one entry per member, in declaration order.
template <class R, class... F>
constexpr RecordTable<R, F...> Fields(F... fields) {
  static_assert(std::is_aggregate_v<R>, "a record is a plain aggregate");
  static_assert((std::is_same_v<typename F::Record, R> && ...), "every field belongs to the record");
  static_assert(detail::MemberCount<R>() == sizeof...(F), "the table lists every member of the record");
  return {std::tuple<F...>(fields...)};
}

template <class R, class... F>
void Fill(const JsonObject& object, R& record, const RecordTable<R, F...>& table);

namespace detail {

template <class R>
void ReadField(const JsonObject& object, R& record, const TextField<R>& field) {
  object.Text(field.key, record.*field.member);
}

template <class R>
void ReadField(const JsonObject& object, R& record, const IntField<R>& field) {
  object.Int(field.key, record.*field.member);
}

template <class R, class Sub, class SubTable>
void ReadField(const JsonObject& object, R& record, const RecordField<R, Sub, SubTable>& field) {
  object.Object(field.key, [&](const JsonObject& nested) { Fill(nested, record.*field.member, field.table); });
}

template <class R, class Sub, class SubTable>
void ReadField(const JsonObject& object, R& record, const ListField<R, Sub, SubTable>& field) {
  object.List(field.key,
              [&](const JsonObject& element) { Fill(element, (record.*field.member).emplace_back(), field.table); });
}

}  // namespace detail

// Reads every field of the table from `object` into `record`; fields whose key is missing
// keep the value they had.
template <class R, class... F>
void Fill(const JsonObject& object, R& record, const RecordTable<R, F...>& table) {
  std::apply([&](const auto&... field) { (detail::ReadField(object, record, field), ...); }, table.fields);
}

// Decodes a whole answer body into a fresh record; a failure that says why when the body is
// not a JSON object.
template <class R, class... F>
Result<R> Decode(std::string_view body, const RecordTable<R, F...>& table) {
  R record{};
  if (auto parsed = JsonObject::Parse(body, [&](const JsonObject& object) { Fill(object, record, table); }); !parsed) {
    return Failure(parsed.error());
  }
  return record;
}

}  // namespace platform::json

// Table entries whose key is the member's own name, so the two cannot be spelled apart.
#define WM_JSON_TEXT(Record, member) ::platform::json::Text(#member, &Record::member)
#define WM_JSON_INT(Record, member) ::platform::json::Int(#member, &Record::member)
#define WM_JSON_NESTED(Record, member, table) ::platform::json::Nested(#member, &Record::member, table)
#define WM_JSON_LIST(Record, member, table) ::platform::json::List(#member, &Record::member, table)

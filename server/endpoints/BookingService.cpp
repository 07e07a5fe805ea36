/*
 * Answers whether an hour at a place is free, books that hour, and lists one month's planned
 * visits. Availability and ordering read the form through the same helper, which turns the posted
 * date and time into local minutes since 1970; overlap tests, busy signs and stored texts are
 * worked out from that number. Asking for availability reserves nothing, so ordering tests for an
 * overlap again under the user's lock before it inserts. The month's list reads back the rows that
 * ordering wrote. What must last between requests lives in the database.
 */
#include "server/endpoints/BookingService.h"

#include <chrono>
#include <cstdio>
#include <optional>

#include "platform/engine/NumberText.h"
#include "platform/engine/Result.h"
#include "platform/json/JsonWriter.h"
#include "server/accounts/Throttle.h"
#include "server/core/CivilTime.h"
#include "server/endpoints/ApiReply.h"
#include "server/endpoints/Records.h"
#include "server/endpoints/RequestContext.h"
#include "server/http/FormInput.h"
#include "server/storage/Database.h"

namespace server {
namespace {

// Orders keep their own slot_end, so changing this resizes new slots while stored ones stay as
// they were booked.
constexpr int64_t kSlotMinutes = 60;
// Slots begin on the hour or the half hour, the only minutes the phone offers: a slot cannot
// be made to begin this very minute, to be checked in at right away.
constexpr int kSlotStep = 30;
constexpr int64_t kDaySeconds = int64_t{24} * 3600;

// Filled by ReadSlot once the form has passed its checks. The place's name and type are copied
// here so that later steps need no second lookup.
struct Slot {
  std::string userId;
  int64_t placeId = 0;
  std::string placeName;
  std::string placeType;
  int64_t start = 0;  // minutes since 1970-01-01 00:00 local
};

// Midnight is hour 0 in civil time but 24 on the phone, so minute 0 of a day gives "24:00" and
// minute 570 gives "9:30".
std::string HourText(int64_t minutes) {
  CivilDateTime t = CivilFromMinutes(minutes);
  return platform::IntText(t.hour == 0 ? 24 : t.hour) + ":" + platform::IntText(t.minute, 2);
}

// Counts the bookings of all users that overlap the hour from `start`. Both comparisons are
// strict, so slots that merely touch do not count: for start 600, a booking 540-600 is left out
// while 570-630 is counted. A query that yields no row counts as zero.
int64_t Bookings(Database& db, int64_t placeId, int64_t start) {
  Statement st = db.Prepare("SELECT COUNT(*) FROM orders WHERE place_id = ?1 AND slot_start < ?3 AND slot_end > ?2");
  st.Bind(1, placeId).Bind(2, start).Bind(3, start + kSlotMinutes);
  return st.Step() ? st.Int(0) : 0;
}

// The same strict overlap as in Bookings, for one user at one place. Someone holding 9:30-10:30 is
// therefore refused 10:00-11:00 there but may take 10:30-11:30, and a booking at another place
// does not stand in the way.
bool UserHolds(Database& db, const Slot& slot) {
  Statement st =
      db.Prepare("SELECT 1 FROM orders WHERE user_id = ?1 AND place_id = ?2 AND slot_start < ?4 AND slot_end > ?3");
  st.Bind(1, slot.userId).Bind(2, slot.placeId).Bind(3, slot.start).Bind(4, slot.start + kSlotMinutes);
  return st.Step();
}

// The slot the form asks for, or the refusal's text.
platform::Result<Slot> ReadSlot(RequestContext& ctx, const FormInput& form) {
  Slot slot;
  slot.userId = form.Trimmed("user_id");
  if (!Records::UserExists(ctx.db, slot.userId)) return platform::Failure("Unknown user, please log in again");
  // A missing field becomes empty text, so it is refused in the same way as an id that is not a
  // number.
  auto placeId = FormInput::ParseInteger(form.Get("place_id").value_or(""));
  if (!placeId) return platform::Failure("Unknown place");
  {
    Statement st = ctx.db.Prepare("SELECT id, name, place_type FROM places WHERE id = ?1");
    st.Bind(1, *placeId);
    if (!st.Step()) return platform::Failure("Unknown place");
    slot.placeId = st.Int(0);
    slot.placeName = st.Text(1);
    slot.placeType = st.Text(2);
  }
  auto date = ParseDate(form.Trimmed("date"));
  if (!date) return platform::Failure("Please choose a valid date");
  auto start = ParseClockMinutes(form.Trimmed("start_time"));
  if (!start) return platform::Failure("Please choose a valid start time");
  // 10:30 is minute 630 and passes; 10:15 is minute 615, leaves 15 and is refused.
  if (*start % kSlotStep != 0) return platform::Failure("Please choose a start time on the hour or the half hour");
  if (!ParseClockMinutes(form.Trimmed("end_time"))) return platform::Failure("Please choose a valid end time");
  // A slot is always one hour from its start; the end time only confirms the form.
  slot.start = DaysFromCivil(date->year, date->month, date->day) * 1440 + *start;
  // The phone counts hours 1 to 24, its 24 being the hour after the date's midnight: on the
  // calendar's last day that start would fall on a date that no date text can hold.
  if (!IsValidDate(CivilFromMinutes(slot.start).year, 1, 1)) return platform::Failure("Please choose a valid date");
  int64_t now = MinutesSinceEpoch(ToLocal(ctx.now));
  // With the grace of 5 minutes a 10:00 slot (minute 600) is still accepted at 10:05, where 600 <
  // 600 is false, and refused at 10:06, where 600 < 601 holds. Both sides are local minutes, which
  // is why the clock goes through ToLocal first.
  if (slot.start < now - BookingService::kPastGraceMinutes) {
    return platform::Failure("This time slot has already passed, please choose a later one");
  }
  return slot;
}

}  // namespace

// Two bookings give "green", three to five "blue", six or more "red". The lower limit is tested
// first, so kBusyMedium has to stay below kBusyHigh for "blue" to appear.
std::string BookingService::BusySign(int64_t bookings) {
  if (bookings < kBusyMedium) return "green";
  if (bookings < kBusyHigh) return "blue";
  return "red";
}

std::string BookingService::SlotText(int64_t startMinutes) {
  return HourText(startMinutes) + "-" + HourText(startMinutes + kSlotMinutes);
}

std::string BookingService::SlotAvailable(RequestContext& ctx, const FormInput& form) {
  auto read = ReadSlot(ctx, form);
  if (!read) return ApiReply::Refuse(read.error());
  const Slot& slot = *read;
  // This runs without the user's lock, so the answer may be out of date by the time an order
  // arrives; PlaceOrder repeats the test for that reason.
  if (UserHolds(ctx.db, slot)) return ApiReply::Refuse("You have already booked this time slot");
  platform::json::JsonWriter reply;
  // Each slot and its busy sign, around the hour asked for.
  auto slotAt = [&](const char* key, int64_t offset) {
    const int64_t start = slot.start + offset;
    reply.Key(key).String(SlotText(start));
    reply.Key(std::string(key) + "_sign").String(BusySign(Bookings(ctx.db, slot.placeId, start)));
  };
  // In the byte order of the keys: "message" and "status_code" fall on either side of the second slot.
  reply.BeginObject();
  // For a request at 10:00 the current slot is 10:00-11:00, the first 9:00-10:00, the second
  // 11:00-12:00, the third 12:00-13:00 and the fourth 13:00-14:00. The neighbours are shown with
  // their signs but are not tested for having passed or for the user's own bookings.
  slotAt("current_slot", 0);
  slotAt("first_slot", -60);
  slotAt("fourth_slot", 180);
  reply.Key("message").String("This time slot is available");
  slotAt("second_slot", 60);
  reply.Key("status_code").String("1");
  slotAt("third_slot", 120);
  reply.EndObject();
  return reply.Text();
}

std::string BookingService::PlaceOrder(RequestContext& ctx, const FormInput& form) {
  // The posted type is only checked for being a known word; the order_type that gets stored comes
  // from the place's own row.
  std::string type = form.Trimmed("type");
  if (type != "category" && type != "google_place") {
    return ApiReply::Refuse("Unknown order type, expected category or google_place");
  }
  auto read = ReadSlot(ctx, form);
  if (!read) return ApiReply::Refuse(read.error());
  const Slot& slot = *read;
  // The stored date and clock texts come from the slot's minutes instead of the form, so they
  // agree with slot_start even when the start runs past the posted date's midnight.
  CivilDateTime begin = CivilFromMinutes(slot.start);
  CivilDateTime finish = CivilFromMinutes(slot.start + kSlotMinutes);

  // The check and the insert share the user's write lock, so two taps cannot book the slot
  // twice, whichever server process each reaches.
  Transaction tx(ctx.db, "user:" + slot.userId);
  if (!tx.Ok()) return ApiReply::Refuse("The order could not be placed, please try again");
  if (UserHolds(ctx.db, slot)) return ApiReply::Refuse("You have already booked this time slot");
  const int64_t nowEpoch = std::chrono::duration_cast<std::chrono::seconds>(ctx.now.time_since_epoch()).count();
  // The window reaches back 86,400 seconds from now instead of starting at local midnight. The
  // count is read under the lock, so parallel orders by one user cannot both take the last place
  // within the limit.
  if (Throttle::Count(ctx.db, "booking", slot.userId, nowEpoch - kDaySeconds) >= ctx.limits.bookingsPerDay) {
    return ApiReply::Refuse("You have booked as many visits as you can today, please try again tomorrow");
  }
  // The attempt is recorded in the same transaction as the order, after the overlap test, so a
  // refusal for an existing booking does not use up the allowance.
  if (!Throttle::Record(ctx.db, "booking", slot.userId, nowEpoch)) {
    return ApiReply::Refuse("The order could not be placed, please try again");
  }
  Statement insert = ctx.db.Prepare(
      "INSERT INTO orders (user_id, place_id, order_type, slot_start, slot_end, date, start_time, end_time, "
      "created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
  insert.Bind(1, slot.userId).Bind(2, slot.placeId);
  insert.Bind(3, slot.placeType == "google" ? "google_place" : "category");
  insert.Bind(4, slot.start).Bind(5, slot.start + kSlotMinutes).Bind(6, FormatDate(begin));
  insert.Bind(7, FormatClock(begin)).Bind(8, FormatClock(finish)).Bind(9, FormatDateTime(ToLocal(ctx.now)));
  // Success is reported only after the commit, since until then neither the order nor the recorded
  // attempt is final.
  if (!insert.Run() || !tx.Commit()) return ApiReply::Refuse("The order could not be placed, please try again");
  return ApiReply::Accept("Your visit to " + slot.placeName + " on " + FormatDate(begin) + " from " +
                          HourText(slot.start) + " to " + HourText(slot.start + kSlotMinutes) + " is booked");
}

std::string BookingService::NextCheckins(RequestContext& ctx, const FormInput& form) {
  std::string userId = form.Trimmed("user_id");
  if (!Records::UserExists(ctx.db, userId)) return ApiReply::Refuse("Unknown user, please log in again");
  auto month = FormInput::ParseInteger(form.Get("month").value_or(""));
  auto year = FormInput::ParseInteger(form.Get("year").value_or(""));
  if (!month || *month < 1 || *month > 12) return ApiReply::Refuse("Please choose a month from 1 to 12");
  // The year stops at 9998 because December's upper bound is 1 January of the following year,
  // which must still be a four-digit year.
  if (!year || *year < 1 || *year > 9998) return ApiReply::Refuse("Please choose a valid year");
  std::string placeType = form.Trimmed("place_type");
  if (placeType.empty()) placeType = "all";
  if (placeType != "all" && placeType != "category" && placeType != "google_place") {
    return ApiReply::Refuse("Unknown place type, expected all, category or google_place");
  }
  int y = static_cast<int>(*year);
  int m = static_cast<int>(*month);
  // The month is the half-open range from its first minute to the first minute of the next. For
  // February 2024 the two bounds lie 29 * 1440 = 41760 minutes apart, and a slot that begins on 31
  // January at 23:30 belongs to January although it ends in February.
  int64_t from = DaysFromCivil(y, m, 1) * 1440;
  int64_t to = (m == 12 ? DaysFromCivil(y + 1, 1, 1) : DaysFromCivil(y, m + 1, 1)) * 1440;

  // Newest first: the calendar turns the list round before laying it out by day.
  Statement st = ctx.db.Prepare(
      "SELECT o.id, p.name, o.place_id, p.dark_image, p.light_image, o.date, o.start_time, o.end_time, o.status,"
      " COALESCE(c.name, ''), COALESCE(c.dark_image, ''), COALESCE(c.light_image, ''), o.slot_start"
      " FROM orders o JOIN places p ON p.id = o.place_id LEFT JOIN categories c ON c.id = p.category_id"
      " WHERE o.user_id = ?1 AND o.slot_start >= ?2 AND o.slot_start < ?3 AND (?4 = 'all' OR o.order_type = ?4)"
      " ORDER BY o.slot_start DESC, o.id DESC");
  st.Bind(1, userId).Bind(2, from).Bind(3, to).Bind(4, placeType);
  platform::json::JsonWriter reply;
  reply.BeginObject().Key("checkin_data").BeginArray();
  std::size_t entries = 0;
  while (st.Step()) {
    ++entries;
    reply.BeginObject();
    reply.Key("category");
    // Places without a category come through the left join with three empty texts, so their visits
    // stay in the list.
    Records::Category(reply, ctx, st.Text(9), st.Text(10), st.Text(11));
    reply.Key("dark_image").String(ctx.PictureUrl(st.Text(3)));
    reply.Key("date").String(st.Text(5));
    // The weekday is worked out from slot_start, column 12, since the order's row is not asked for
    // one.
    reply.Key("day").String(WeekdayName(CivilFromMinutes(st.Int(12))));
    reply.Key("end_time").String(st.Text(7));
    reply.Key("id").String(std::to_string(st.Int(0)));
    reply.Key("light_image").String(ctx.PictureUrl(st.Text(4)));
    reply.Key("name").String(st.Text(1));
    reply.Key("place_id").String(std::to_string(st.Int(2)));
    reply.Key("start_time").String(st.Text(6));
    reply.Key("status").String(st.Text(8));
    reply.EndObject();
  }
  // Step also returns false when reading fails. Without this test, a list cut short by an error
  // would go out as the complete month.
  if (st.Failed()) return ApiReply::Refuse("The calendar could not be read, please try again");
  reply.EndArray();
  ApiReply::Status(reply, true,
                   entries == 0 ? "No visits planned this month" : std::to_string(entries) + " visits planned");
  reply.EndObject();
  return reply.Text();
}

}  // namespace server

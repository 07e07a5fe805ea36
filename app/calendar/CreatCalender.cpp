/*
 * Fetches the visits of one chosen month from the backend and lays them out as day groups with
 * cards. A month is picked by first clearing the old groups, then setting `_setmonth` and
 * `_setyear`, then sending the request, which reads those two fields. The answer is decoded and
 * split into three parallel lists (day text, entries, group object), where one index stands for
 * the same day in each. The export reads the entries back from these lists, not from the cards,
 * and writes them to a file from a coroutine.
 */
#include "app/calendar/CreatCalender.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "app/account/UIManager.h"
#include "app/backend/APIManager.h"
#include "app/backend/DecodeAnswer.h"
#include "app/calendar/CalenderDataChild.h"
#include "app/calendar/CalenderDateMain.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"
#include "platform/engine/NumberText.h"
#include "platform/storage/ICalendarFile.h"

namespace app {

using platform::Debug;

namespace {
// Date and time parts as whole numbers; nullopt for a part that is not one.
std::optional<int> Number(const std::string& text) {
  auto n = platform::ParseWholeNumber(text);
  return n ? std::optional<int>(*n) : std::nullopt;
}

using platform::SplitText;

// Joins a split date and a clock text into one calendar time, or gives nothing when a part is
// missing or is no number. The date must have exactly three parts, while the time needs at least
// two: "14:30:00" gives hour 14 and minute 30, and the seconds are dropped.
std::optional<platform::storage::CalendarTime> TimeOn(const std::vector<std::string>& date, const std::string& time) {
  const auto hm = SplitText(time, ':');
  if (date.size() != 3 || hm.size() < 2) return std::nullopt;
  const auto y = Number(date[0]), mo = Number(date[1]), d = Number(date[2]);
  const auto h = Number(hm[0]), mi = Number(hm[1]);
  if (!y || !mo || !d || !h || !mi) return std::nullopt;
  return platform::storage::CalendarTime{*y, *mo, *d, *h, *mi};
}
}  // namespace

// Today's date is read here into the three `_today` fields, which SeprateString later compares
// with each entry to find today's group.
void CreatCalender::Start() {
  SetYearDropDown();
  const platform::LocalDateTime now = gameObject().engine().clock().LocalNow();
  _todayMonth = now.month;
  _todayYear = now.year;
  _todayDate = now.day;
}

// Puts both selectors back to the current month and takes the request's month and year from there,
// so a choice the user made before is lost. It works without either dropdown: the year then comes
// from the clock, and the month name in the title stays empty.
void CreatCalender::SetYearDropDown() {
  const platform::LocalDateTime now = gameObject().engine().clock().LocalNow();
  Debug::Log("Current month and year" + std::to_string(now.month) + " " + std::to_string(now.year));
  platform::ui::Dropdown* year = _Year.Get();
  platform::ui::Dropdown* month = _Month.Get();
  if (year) {
    std::vector<std::string> years;
    // The years run from the latest to the earliest: in 2026 the list goes from 2226 down to 1876,
    // and 2026 itself stands at index 200.
    for (int y = now.year + kYearsAhead; y >= now.year - kYearsBack; --y) years.push_back(std::to_string(y));
    year->ClearOptions();
    year->AddOptions(years);
    // The options must be filled before the index is looked up. A negative index, for a year not
    // in the list, becomes 0.
    year->SetValueWithoutNotify(std::max(0, year->IndexOf(std::to_string(now.year))));
  }
  // The dropdown counts months from 0 and the clock from 1, so March is option 2 but month 3.
  if (month) month->SetValueWithoutNotify(now.month - 1);
  const std::string yearText = year ? year->SelectedText() : std::to_string(now.year);
  Debug::Log("yearvalue" + yearText);
  _setyear = yearText;
  _setmonth = std::to_string(now.month);
  if (auto* view = ViewDate.Get()) view->text = (month ? month->SelectedText() : std::string()) + " " + yearText;
}

// Shows the current month afresh. The old groups go first, because the answer is added to whatever
// the lists still hold, and the selectors are set before Request reads their texts.
void CreatCalender::OnDateSet() {
  DestroyAllchild();
  SetYearDropDown();
  Request();
}

// Shows the month the user has selected. Unlike OnDateSet it reads the dropdowns and leaves them
// as they are.
void CreatCalender::OnNewValueAdd() {
  DestroyAllchild();
  platform::ui::Dropdown* month = _Month.Get();
  platform::ui::Dropdown* year = _Year.Get();
  // Option 0 is January, sent as "1". The text has no leading zero, so the export adds one for its
  // file name.
  _setmonth = std::to_string((month ? month->value() : 0) + 1);
  _setyear = year ? year->SelectedText() : std::string();
  if (auto* view = ViewDate.Get()) view->text = (month ? month->SelectedText() : std::string()) + " " + _setyear;
  Request();
}

// Needs `_setmonth` and `_setyear` to be set already. The user id is read again for each request,
// so it is the one held by the user data at that moment.
void CreatCalender::Request() {
  ShowEmptyState(false);  // until the month's answer tells
  UserID = UIManager::Instance().UserHistoryData._data.id;
  Debug::Log("month and Year " + _setmonth + " " + _setyear);
  APIManager::Instance().OncalenderClick(UserID, _setmonth, _setyear, "all",
                                         BindText(this, &CreatCalender::CalenderResponse));
}

// The three lists are emptied together, since an index into one is used for the others. This
// happens before the parent is looked up, so the lists are empty afterwards even when there is no
// parent object.
void CreatCalender::DestroyAllchild() {
  _dates.clear();
  _maindatelist.clear();
  _instancelist.clear();
  platform::GameObject* parent = ParentObject.Get();
  if (!parent) return;
  platform::Engine& engine = gameObject().engine();
  // Destroying only marks the children dead; the list itself changes at the frame's end.
  for (platform::Transform* child : parent->transform().children())
    if (child->gameObject().IsAlive()) engine.Destroy(&child->gameObject());
}

// An answer that is not accepted leaves the empty state hidden, as Request set it, so a failed
// request does not claim that the month has no visits.
void CreatCalender::CalenderResponse(const std::string& message) {
  auto decoded = DecodeAccepted<CalenderApiResponse>(message, "calendar response");
  if (!decoded) return;
  Debug::Log("Data: " + message);
  Debug::Log("message" + decoded->message);
  if (!decoded->checkin_data.empty()) SeprateString(std::move(*decoded));
  // Judged by the day groups, not by the size of the answer: entries that were all dropped for
  // having no name also count as an empty month.
  ShowEmptyState(_dates.empty());
}

// Writes the sentence on each call, also when hiding, so it names the month selected at that time,
// such as "No visits planned in March. Search a place to book one."
void CreatCalender::ShowEmptyState(bool empty) {
  if (auto* text = _emptyText.Get()) {
    const platform::ui::Dropdown* month = _Month.Get();
    const std::string name = month ? month->SelectedText() : std::string();
    text->text =
        "No visits planned in " + (name.empty() ? std::string("this month") : name) + ". Search a place to book one.";
  }
  if (auto* state = _emptyState.Get()) state->SetActive(empty);
}

// Sorts the entries into day groups, keyed by the day part of the date as text. The month and year
// are not part of the key, because one request covers one month. It takes the answer by value,
// since it reverses and thins out the entries in place.
void CreatCalender::SeprateString(CalenderApiResponse _response) {
  std::vector<CalenderCheckinData>& entries = _response.checkin_data;
  // The groups appear in the order in which their days first turn up, so reversing the answer puts
  // its last entry at the top.
  std::reverse(entries.begin(), entries.end());
  // Entries without a name are dropped before grouping, so they cannot open a day group that would
  // have no card.
  std::erase_if(entries, [](const CalenderCheckinData& e) { return e.name.empty(); });
  platform::Engine& engine = gameObject().engine();
  platform::GameObject* parent = ParentObject.Get();
  for (const CalenderCheckinData& entry : entries) {
    if (entry.date.empty()) break;
    const auto parts = SplitText(entry.date, '-');
    std::string dd;
    if (parts.size() >= 3) {
      // For "2026-03-07" this is "07", which serves both as the group's key and as its date label.
      dd = parts[2];
    } else {
      // Grouped under no day and never today's, but still shown.
      Debug::LogError("calendar entry date is not year-month-day: " + entry.date);
    }
    auto found = std::find(_dates.begin(), _dates.end(), dd);
    CalenderDateMain* group = nullptr;
    if (found == _dates.end()) {
      // Each list gets its new item here, even if the group object could not be made; skipping one
      // would shift the indexes for the days that follow.
      _dates.push_back(dd);
      _maindatelist.push_back(MainDate{{entry}});
      platform::GameObject* object = engine.Instantiate(MainDatePrefeb, parent ? &parent->transform() : &transform());
      _instancelist.emplace_back(object);
      group = object ? object->GetComponent<CalenderDateMain>() : nullptr;
      if (group) {
        // The position is taken once, when the group is made, and later entries of the same day do
        // not change it.
        if (auto* position = _positionWithMap.Get()) group->_latlong = position->_currentlocation.LatitudeLongitude;
        if (auto* date = group->_Date.Get()) date->text = dd;
        if (auto* day = group->_Day.Get()) day->text = entry.day;
      }
      if (_dates.size() == 1) {
        Debug::Log("Today date -------------" + entry.day);
        Debug::Log("check-------------");
      }
    } else {
      // The position found in `_dates` is the index of the same day in the other two lists.
      const auto index = static_cast<std::size_t>(found - _dates.begin());
      _maindatelist[index]._innerData.push_back(entry);
      platform::GameObject* object = _instancelist[index].Get();
      group = object ? object->GetComponent<CalenderDateMain>() : nullptr;
    }
    // Without a group object there is no card, but the entry is already in `_maindatelist` and is
    // still exported.
    if (!group) continue;
    const auto day = Number(dd);
    // Compared as numbers, so "07" matches day 7 and "3" matches month 3. A text that is no number
    // gives no value and matches nothing.
    if (day && Number(_setmonth) == _todayMonth && Number(_setyear) == _todayYear && *day == _todayDate) {
      // The group is marked as today's before the card for this entry is created.
      group->DateToday();
      group->_todaybool = true;
    }
    group->CreatChildObject(entry);
  }
}

// Collects the events here, from the lists, and leaves only the writing to the coroutine. An entry
// with unreadable times is logged and left out, and the others are still saved.
void CreatCalender::OnExportClick() {
  std::vector<platform::storage::CalendarEvent> events;
  for (std::size_t g = 0; g < _maindatelist.size(); ++g) {
    // The group object is needed only for its position; if it is gone, the event is exported
    // without one being set.
    platform::GameObject* object = g < _instancelist.size() ? _instancelist[g].Get() : nullptr;
    auto* group = object ? object->GetComponent<CalenderDateMain>() : nullptr;
    for (const CalenderCheckinData& entry : _maindatelist[g]._innerData) {
      const auto date = SplitText(entry.date, '-');
      auto start = TimeOn(date, entry.start_time);
      auto end = TimeOn(date, entry.end_time);
      if (!start || !end) {
        Debug::LogError("calendar entry left out of the file, its date or times are unreadable: " + entry.name);
        continue;
      }
      // A slot that ends past midnight ("23:00" to "0:00") ends on the next day.
      if (end->hour * 60 + end->minute <= start->hour * 60 + start->minute) end->day += 1;
      platform::storage::CalendarEvent event;
      // Built from the entry's id, so the same visit keeps its identifier each time the month is
      // saved.
      event.uid = "waymark-visit-" + entry.id + "@waymark";
      event.summary = entry.name;
      event.location = entry.name;
      // The answer carries no position of the place: the one taken with the day group is
      // the position the calendar's check-in sends for it.
      if (group) {
        event.latitude = group->_latlong.latitude;
        event.longitude = group->_latlong.longitude;
      }
      event.start = *start;
      event.end = *end;
      events.push_back(std::move(event));
    }
  }
  // Pads a single digit, so month "3" of 2026 gives "waymark-2026-03.ics" and "12" stays as it is.
  const std::string month = _setmonth.size() == 1 ? "0" + _setmonth : _setmonth;
  const std::filesystem::path path = _exportFolder / ("waymark-" + _setyear + "-" + month + ".ics");
  StartCoroutine(SaveMonth(path, std::move(events)), "SaveMonth");
}

// The parameters are taken by value because the coroutine goes on after OnExportClick has
// returned; references to its local variables would dangle.
platform::Routine CreatCalender::SaveMonth(std::filesystem::path path,
                                           std::vector<platform::storage::CalendarEvent> events) {
  // The atomic write flushes to disk, which can take long on a phone's flash: not on a frame.
  auto written = platform::Task<platform::Result<void>>::Start([path, events = std::move(events)] {
    // Works on its own copies of the path and the events, so the component may change or clear its
    // lists while the file is being written.
    return platform::storage::ICalendarFile::Write(path, events, platform::storage::ICalendarFile::LocalZoneName());
  });
  // `written` lives in the coroutine's frame, so the reference stays valid while the coroutine is
  // suspended.
  co_await platform::WaitUntil([&written] { return written.IsDone(); });
  const platform::Result<void>& result = written.Value();
  // Looked up after the wait, since the label may have gone in the meantime.
  auto* label = _exportText.Get();
  if (!result) {
    Debug::LogError("calendar file not saved: " + result.error());
    if (label) label->text = "Not saved: " + result.error();
    co_return;
  }
  Debug::Log("calendar file saved: " + path.string());
  if (label) label->text = "Saved to " + path.string();
}

}  // namespace app

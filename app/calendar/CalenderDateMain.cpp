/*
 * Builds the entry cards of one day and grows the day's panel to fit them. CreatChildObject adds
 * one card per call and takes the height from the number of cards in _childDate. In today's group
 * it also compares the entry's end with the clock and highlights the first card that has not
 * ended, which _Hourset remembers between calls. The caller therefore has to set _latlong and
 * _todaybool before it adds cards.
 */
#include "app/calendar/CalenderDateMain.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "app/calendar/CalenderDataChild.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"

namespace app {

using platform::Debug;

namespace {
struct HourMinute {
  std::string hour, minute;
};

// Seconds are dropped: "14:30:00" gives "14" and "30", and so does "14:30", where the missing
// second colon makes the minute run to the end. Text without a colon gives nullopt.
std::optional<HourMinute> SplitTime(const std::string& time) {
  const auto colon = time.find(':');
  if (colon == std::string::npos) return std::nullopt;
  const auto second = time.find(':', colon + 1);
  return HourMinute{time.substr(0, colon),
                    time.substr(colon + 1, second == std::string::npos ? std::string::npos : second - colon - 1)};
}

// The hour text followed by the minute text, read as one number: 09:30 gives 930.
std::optional<long> Joined(const HourMinute& t) {
  const std::string digits = t.hour + t.minute;
  if (t.hour.empty() || t.minute.empty() ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  long value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // A digit run too long for a long is reported by from_chars as an error and counts as
  // unreadable.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}
}  // namespace

float CalenderDateMain::HeightFor(int cards) {
  // One card gives 150 + 80 + 30 = 260, two give 300 + 80 + 30 = 410, and three give 450 + 80 + 60
  // = 590.
  return 150.0f * static_cast<float>(cards) + 80.0f + (cards == 1 ? 30.0f : 30.0f * static_cast<float>(cards - 1));
}

void CalenderDateMain::DateToday() {
  if (auto* image = _BackImage.Get()) image->color = _todayColor;
}

void CalenderDateMain::CreatChildObject(const CalenderCheckinData& _data) {
  platform::Engine& engine = gameObject().engine();
  platform::GameObject* parent = ParentObject.Get();
  platform::GameObject* card = engine.Instantiate(ChilddatePrefeb, parent ? &parent->transform() : &transform());
  if (!card) return;
  // Recorded before the height is set further down, so that the count already includes this card.
  _childDate.emplace_back(card);
  auto* child = card->GetComponent<CalenderDataChild>();
  if (!child) return;
  child->_latlong = _latlong;
  if (auto* header = child->_Header.Get()) header->text = _data.name;

  std::optional<HourMinute> start, end;
  if (!_data.start_time.empty() && _data.start_time != "null" && !_data.end_time.empty()) {
    Debug::Log("Done");
    start = SplitTime(_data.start_time);
    end = SplitTime(_data.end_time);
  }
  child->GooglePlaceID = _data.place_id;

  std::string icon;
  if (_data.category.category_name.empty()) {
    if (auto* button = child->_orderbutton.Get()) button->interactable = true;
    icon = _data.dark_image;
  } else {
    icon = _data.category.category_dark_image;
  }
  child->SetIcon(icon);

  if (auto* rect = rt.Get()) rect->sizeDelta.y = HeightFor(static_cast<int>(_childDate.size()));

  if (!_todaybool || _data.start_time.empty() || _data.start_time == "null" || _data.end_time.empty()) return;
  const std::optional<long> startAt = start ? Joined(*start) : std::nullopt;
  const std::optional<long> endAt = end ? Joined(*end) : std::nullopt;
  if (!startAt || !endAt) {
    // The backend writes hour:minute; anything else leaves the card plain rather than
    // guessing at a time.
    Debug::LogError("calendar entry times are not hour:minute: " + _data.start_time + " " + _data.end_time);
    return;
  }
  const platform::LocalDateTime clock = engine.clock().LocalNow();
  // Minutes up to 10 count as 10, so 9:05 reads 910 rather than 95.
  const long now = std::stol(std::to_string(clock.hour) + std::to_string(std::max(clock.minute, 10)));
  Debug::Log("Start ::" + std::to_string(*startAt) + "End ::" + std::to_string(*endAt) +
             "cstrat ::" + std::to_string(now));
  // At 14:20 the clock reads 1420, so an end of "15:00:00", read as 1500, qualifies and "14:00:00"
  // does not. Once _Hourset is true, later cards of this group stay plain.
  if (*endAt > now && !_Hourset) {
    child->SetColor();
    if (auto* time = child->_TimeObject.Get()) time->SetActive(true);
    _Hourset = true;
    if (auto* header = child->_Header.Get()) header->color = platform::Color::White();
  }
}

}  // namespace app

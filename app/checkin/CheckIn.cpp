/*
 * Loads the check-in history page by page and shows it as day groups and map pins. LateUpdate
 * watches the scroll position and asks for a page, and CheckInResponse adds the answer to the
 * groups, moves the range on and hands the same text to the pin handling. `callOnce` holds back
 * further requests until a page has brought entries. The three parallel lists live on between
 * pages, so a day that is split over two pages stays one group.
 */
#include "app/checkin/CheckIn.h"

#include <algorithm>
#include <optional>

#include "app/account/UIManager.h"
#include "app/backend/APIManager.h"
#include "app/backend/DecodeAnswer.h"
#include "app/backend/TextCallback.h"
#include "app/checkin/CheckInMainContent.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"
#include "platform/map/LatLonText.h"

namespace app {

using platform::Debug;

namespace {
// The day of a "2026-03-07 14:30:00" date: the text before the first blank.
std::string DayKey(const std::string& date) { return date.substr(0, date.find(' ')); }

void SetLabel(const platform::Weak<platform::ui::Text>& label, const std::string& text) {
  if (auto* l = label.Get()) l->text = text;
}
}  // namespace

void CheckIn::Start() {
  if (platform::GameObject* parent = ParentObject.Get()) rt = parent->GetComponent<platform::ui::RectTransform>();
}

void CheckIn::OnEnable() { UserId = UIManager::Instance().UserHistoryData._data.id; }

// Runs each frame, so a list held past its end calls OnCheckInActive again and again; `callOnce`
// keeps that to one request.
void CheckIn::LateUpdate() {
  const platform::ui::ScrollRect* list = _scrollrect.Get();
  if (list && list->verticalNormalizedPosition() < kPullToLoad) OnCheckInActive();
}

void CheckIn::OnCheckInActive() {
  if (_lastvalue > _end || callOnce) return;
  callOnce = true;
  UserId = UIManager::Instance().UserHistoryData._data.id;
  Debug::Log("Start ::" + std::to_string(_Start) + "End ::" + std::to_string(_end));
  APIManager::Instance().OnCheckinListInfo(UserId, std::to_string(_Start), std::to_string(_end),
                                           BindText(this, &CheckIn::CheckInResponse));
}

// Fills the totals, adds the page's entries and then moves the range on. An answer that is not
// accepted leaves at once, with the range unchanged, `callOnce` still set and the pins untouched.
void CheckIn::CheckInResponse(const std::string& message) {
  // The client has logged the body already; this line marks where the list takes it.
  Debug::Log("Check in response, " + std::to_string(message.size()) + " bytes");
  // An unreadable answer ends paging like a refused one: asking again would get the same.
  auto decoded = DecodeAccepted<CheckInListResponse>(message, "check-in history");
  if (!decoded) return;
  Debug::Log("message" + decoded->message);
  SetLabel(_Places, std::to_string(decoded->used_category));
  SetLabel(_usedCategory, std::to_string(decoded->used_category));
  SetLabel(_TotalCheckIn, std::to_string(decoded->map_data.size()));
  if (!decoded->checkin_data.empty()) {
    SeprateString(*decoded);
    // The order matters: `_lastvalue` and `_Start` are taken from the old `_end` before it grows.
    // The first request asks for 0 to 4, the next for 5 to 8, then 9 to 12.
    _lastvalue = _end;
    callOnce = false;
    _Start = _end + 1;
    _end = _end + kPageStep;
  }
  // Looks at the days gathered so far, not at this page, so an empty later page does not cover a
  // filled list.
  if (auto* empty = _emptyState.Get()) empty->SetActive(_dates.empty());
  CheckInPinResponse(message);
}

// Adds each entry to the group of its day, or opens a new group at the end. `_dates` is searched
// across earlier pages too, and `CheckInList` holds the size of this page only.
void CheckIn::SeprateString(const CheckInListResponse& response) {
  CheckInList = static_cast<std::int32_t>(response.checkin_data.size());
  platform::Engine& engine = gameObject().engine();
  for (const CheckinData& entry : response.checkin_data) {
    const std::string key = DayKey(entry.date);
    const auto found = std::find(_dates.begin(), _dates.end(), key);
    if (found == _dates.end()) {
      _dates.push_back(key);
      VariousDate day;
      day._innerData->push_back(entry);
      _variousDateList.push_back(day);
      platform::GameObject* parent = ParentObject.Get();
      platform::GameObject* object =
          engine.Instantiate(CheckInMainPrefeb, parent ? &parent->transform() : &transform());
      // Added even when no object was made, so that the index still fits `_dates` and
      // `_variousDateList`.
      _InstanceList.emplace_back(object);
      auto* group = object ? object->GetComponent<CheckInMainContent>() : nullptr;
      if (!group) {
        Debug::LogError("check-in history: the day group template has no CheckInMainContent");
        continue;
      }
      if (auto* date = group->_date.Get()) date->text = key;
      group->_innerData = day._innerData;
      // The new entry is the first of its day, so its index is 0.
      group->CreatInnerContent(0);
    } else {
      const auto j = static_cast<std::size_t>(found - _dates.begin());
      const CheckinList& list = _variousDateList[j]._innerData;
      Debug::Log("Inner data count" + std::to_string(list->size()));
      list->push_back(entry);
      platform::GameObject* object = _InstanceList[j].Get();
      auto* group = object ? object->GetComponent<CheckInMainContent>() : nullptr;
      if (!group) continue;  // the group was destroyed under the list; its entries still count
      group->_innerData = list;
      // The index of the entry just added: with two entries already there, the third is passed as
      // 2.
      group->CreatInnerContent(static_cast<int>(list->size()) - 1);
    }
  }
}

// Computes the content height from the data instead of measuring objects: one header per day and
// one card per check-in. Two days with 3 and 1 check-ins give two headers and four cards. The
// width stays as it is, and without `rt`, which Start looks up, nothing is resized.
void CheckIn::TotalSizeofScrollView() {
  std::size_t checkins = 0;
  for (const VariousDate& day : _variousDateList) {
    Debug::Log("Various inner list" + std::to_string(day._innerData->size()));
    checkins += day._innerData->size();
  }
  const float groups = CheckInMainContent::kHeaderHeight * static_cast<float>(_variousDateList.size());
  const float cards = CheckInMainContent::kCardHeight * static_cast<float>(checkins);
  Debug::Log("various" + std::to_string(static_cast<long long>(groups)));
  Debug::Log("inner hundrade" + std::to_string(static_cast<long long>(cards)));
  if (auto* rect = rt.Get()) rect->sizeDelta.y = groups + cards;
}

// Serves both the page answers and the separate pin request, so it decodes the text itself. Beyond
// being accepted, the answer must have the status "1", otherwise pins and status text stay as they
// were.
void CheckIn::CheckInPinResponse(const std::string& message) {
  auto decoded = DecodeAccepted<CheckInListResponse>(message, "check-in pins");
  if (!decoded) return;
  if (decoded->status_code != "1") return;
  SpawnOnMap* spawner = _SpawnOnMapPin.Get();
  // Called before the first new pin is placed, and also when the answer turns out to have no pins.
  if (spawner) spawner->OnNextSearch();
  int placed = 0;
  // Captures `placed` by reference, so the text shows the count at the time of the call, not the 0
  // it starts with.
  const auto tell = [&] {
    if (auto* status = _pinStatus.Get())
      status->text = placed == 0   ? std::string("No check-ins to show on the map yet")
                     : placed == 1 ? std::string("1 check-in on the map")
                                   : std::to_string(placed) + " check-ins on the map";
  };
  if (decoded->map_data.empty()) {
    tell();
    return;
  }
  std::optional<platform::map::LatLon> first;
  for (const MapData& pin : decoded->map_data) {
    // A pin without coordinates is passed over without a log line and is not counted.
    if (pin.lattitude.empty() || pin.longitude.empty()) continue;
    Debug::Log("latitude - " + pin.lattitude);
    Debug::Log("Longitude -" + pin.longitude);
    const auto position = platform::map::ParseLatLon(pin.lattitude + "," + pin.longitude);
    if (!position) {
      // One unreadable position must not cost the user the other pins, nor move the map to 0,0.
      Debug::LogError("check-in " + pin.id + " \"" + pin.name + "\" has no pin: " + position.error());
      continue;
    }
    if (spawner) spawner->SpwanPin(*position);
    ++placed;
    // The map centres on the first readable position. With three pins, the first lacking a
    // latitude and the second unreadable, it moves to the third and the status says "1 check-in on
    // the map".
    if (!first) first = *position;
  }
  tell();
  // Without a readable position the map stays where it is.
  if (auto* map = _abstractMap.Get(); map && first) map->UpdateMap(*first, kPinZoom);
}

// Asks for the wide range 0 to 1000 and sends the answer to the pins only, so the list, its page
// range and `callOnce` are not touched.
void CheckIn::OnCheckInPinCreated() {
  APIManager::Instance().OnCheckinListInfo(UserId, "0", "1000", BindText(this, &CheckIn::CheckInPinResponse));
}

// Sets paging back to the first page and forgets the groups, but does not destroy their objects;
// ClearAlldata does that.
void CheckIn::OnBack() {
  callOnce = false;
  _lastvalue = 0;
  _Start = 0;
  _end = kPageStep;
  _dates.clear();
  _variousDateList.clear();
  _InstanceList.clear();
}

// Removes the groups from the screen and from the lists. The page range and `callOnce` stay as
// they are, so starting again from the first page also takes OnBack.
void CheckIn::ClearAlldata() {
  if (auto* empty = _emptyState.Get()) empty->SetActive(false);
  _dates.clear();
  _InstanceList.clear();
  _variousDateList.clear();
  platform::GameObject* parent = ParentObject.Get();
  if (!parent) return;
  platform::Engine& engine = gameObject().engine();
  // Destroying only marks the children dead; the list itself changes at the frame's end.
  for (platform::Transform* child : parent->transform().children())
    if (child->gameObject().IsAlive()) engine.Destroy(&child->gameObject());
}

}  // namespace app

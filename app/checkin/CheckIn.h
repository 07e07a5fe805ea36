#pragma once
// The check-in history screen: the user's check-ins grouped by day in a scroll list that asks
// for the next page when the list is pulled past its end, the user's totals, and one pin per
// check-in on the screen's map.
#include <cstdint>
#include <string>
#include <vector>

#include "app/account/Singleton.h"
#include "app/backend/ResponseRecords.h"
#include "app/checkin/VariousDate.h"
#include "app/map/SpawnOnMap.h"
#include "platform/engine/Template.h"
#include "platform/engine/Weak.h"
#include "platform/map/MapComponent.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"

namespace app {

class CheckIn : public Singleton<CheckIn> {
 public:
  // A list pulled further than this past its end asks for the next page.
  static constexpr float kPullToLoad = -0.2f;
  static constexpr std::int32_t kPageStep = 4;
  static constexpr double kPinZoom = 4;

  std::string UserId;
  std::int32_t _Start = 0;
  std::int32_t _end = kPageStep;
  std::int32_t _lastvalue = 0;
  std::int32_t CheckInList = 0;
  // Set while a page is asked for; left set by an empty or refused page, which ends paging
  // until OnBack.
  bool callOnce = false;

  // Parallel lists: entry i of each belongs to the same day group.
  std::vector<std::string> _dates;
  std::vector<VariousDate> _variousDateList;
  std::vector<platform::Weak<platform::GameObject>> _InstanceList;

  platform::Template CheckInMainPrefeb;
  platform::Weak<platform::GameObject> ParentObject;
  platform::Weak<platform::ui::RectTransform> rt;
  platform::Weak<platform::ui::ScrollRect> _scrollrect;
  platform::Weak<platform::ui::Text> _usedCategory, _TotalCheckIn, _Places;
  platform::Weak<SpawnOnMap> _SpawnOnMapPin;
  platform::Weak<platform::map::MapComponent> _abstractMap;
  // Shown in place of the list when the first page brings no check-ins: why, and the way to
  // the map where check-ins start.
  platform::Weak<platform::GameObject> _emptyState;
  // Says how many pins the map shows after each pin answer, so asking for them always shows
  // what it did.
  platform::Weak<platform::ui::Text> _pinStatus;

  void OnCheckInActive();
  void CheckInResponse(const std::string& message);
  void SeprateString(const CheckInListResponse& response);
  void TotalSizeofScrollView();
  void CheckInPinResponse(const std::string& message);
  void OnCheckInPinCreated();
  void OnBack();
  void ClearAlldata();

 protected:
  void Start() override;
  void OnEnable() override;
  void LateUpdate() override;
};

}  // namespace app

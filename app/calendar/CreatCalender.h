#pragma once
// The calendar screen: the user's booked visits of one month, laid out as one day group per
// day of month with one card per visit. Today's group is coloured and its next visit that
// has not ended is highlighted. The month's visits can be saved as a calendar file.
#include <filesystem>
#include <string>
#include <vector>

#include "app/account/Singleton.h"
#include "app/backend/ResponseRecords.h"
#include "app/map/PositionWithLocationProvider.h"
#include "platform/engine/Result.h"
#include "platform/engine/Task.h"
#include "platform/engine/Template.h"
#include "platform/storage/ICalendarFile.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Text.h"

namespace app {

// The entries of one day group.
struct MainDate {
  std::vector<CalenderCheckinData> _innerData;
};

class CreatCalender : public Singleton<CreatCalender> {
 public:
  static constexpr int kYearsAhead = 200;
  static constexpr int kYearsBack = 150;

  platform::Weak<platform::ui::Dropdown> _Month;
  platform::Weak<platform::ui::Dropdown> _Year;
  platform::Template MainDatePrefeb;
  platform::Weak<platform::GameObject> ParentObject;
  platform::Weak<platform::ui::Text> ViewDate;
  platform::Weak<PositionWithLocationProvider> _positionWithMap;
  std::string UserID;
  std::vector<std::string> _dates;
  std::vector<MainDate> _maindatelist;
  std::vector<platform::Weak<platform::GameObject>> _instancelist;
  std::string _setyear;
  std::string _setmonth;
  std::int32_t _todayMonth = 0, _todayYear = 0, _todayDate = 0;

  // Where the month's calendar file is saved; set from the settings at start.
  std::filesystem::path _exportFolder;
  platform::Weak<platform::ui::Text> _exportText;  // says where the file went, or why not
  // Shown in place of the day groups when the month has no visits, saying so and how to
  // book one; `_emptyText` is its sentence.
  platform::Weak<platform::GameObject> _emptyState;
  platform::Weak<platform::ui::Text> _emptyText;

  void OnDateSet();
  void OnNewValueAdd();
  void SetYearDropDown();
  void DestroyAllchild();
  void CalenderResponse(const std::string& message);
  void SeprateString(CalenderApiResponse _response);

  // Saves the visits shown as "waymark-<year>-<month>.ics" in _exportFolder. The file is
  // written in the background; the status label and the log tell how it went.
  void OnExportClick();

 protected:
  void Start() override;

 private:
  void Request();
  void ShowEmptyState(bool empty);
  platform::Routine SaveMonth(std::filesystem::path path, std::vector<platform::storage::CalendarEvent> events);
};

}  // namespace app

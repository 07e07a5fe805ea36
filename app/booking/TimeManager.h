#pragma once
// The booking screen: the user picks a date and a one-hour slot at the place chosen on a
// search result card. A start in the past is refused; a place the backend knows is first
// checked for availability and its busy levels shown in the traffic popup, a place from the
// map's geocoder is registered with the backend before the slot is ordered under its new id.
#include <cstdint>
#include <string>

#include "app/account/Singleton.h"
#include "app/backend/PlaceType.h"
#include "app/backend/ResponseRecords.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Vector.h"
#include "platform/nav/Popup.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"

namespace app {

class TimeManager : public Singleton<TimeManager> {
 public:
  platform::Weak<platform::nav::Popup> _TrafficPopup;  // fetched by name at start
  std::string _Date;                                   // year-month-day as typed, e.g. 2020-5-7
  std::int32_t starthour = 0;
  std::int32_t endhour = 0;
  platform::Weak<platform::ui::InputField> _Day, _Month, _year;
  platform::Weak<platform::ui::InputField> _starthour, _StartMinute;
  // The "to" fields only feed the slot label: a booked slot is always one hour long.
  platform::Weak<platform::ui::InputField> _EndHour, _EndMinute;
  std::string _daystring, _monthstring, _yearstring;
  std::string PlaceID;  // backend place id, or the geocoder's feature id for a map place
  std::string UserID;
  std::string GooglePlaceName;
  std::string Latitude, Longitude;
  PlaceType _placeType = PlaceType::GoogleMapPlace;
  platform::Weak<platform::GameObject> _nextButton;
  CheckAvailabilityResponse _checkresponse;
  platform::Weak<platform::GameObject> OrderConfirm;
  platform::Weak<platform::ui::Image> _TimeImage;  // coloured by the chosen slot's busy level
  platform::Weak<platform::ui::Text> _currentTime;
  platform::Weak<platform::ui::Text> _title;     // the chosen place's name, set by the preset
  platform::Weak<platform::ui::Text> _busyWord;  // the chosen slot's busy level in words
  // The order-confirm button's label, set to the hour it books ("Book 9:30–10:30").
  platform::Weak<platform::ui::Text> _confirmLabel;
  bool Inorder = false;
  platform::Color originalColor;

  // Presets today's date and the next full hour; called once the place fields are set.
  void CurrentTime();
  void OnTimeSet();

  void checkdate();
  void SetTimeFromHourPlus();
  void SetTimeFromHourMinus();
  void SetTimeToHourPlus();
  void SetTimeToHourMinus();
  void MinuteFromClick();
  void MinuteToClick();
  void backfromOrderConfirm();
  void backfromtime();
  void OnTrafficCheck(platform::Color color);
  // The word beside `_TimeImage`, so its colour is never the only sign; cleared with it.
  void ShowBusyWord(const std::string& word);
  void NextButtonActiveStatus(bool status);

  void OnNextClick();
  void OnTimeSelected();
  void CheckAvailableResponse(const std::string& message);
  void AddGoogleResponse(const std::string& message);
  void OnBackendOrderplace(const std::string& message);
  void OrderPlaceResponse(const std::string& message);

  // "9:30" from starthour and the start minute; "10:30" from endhour and the start minute.
  std::string StartTimeText() const;
  std::string EndTimeText() const;
  // The chosen slot as the label shows it, "to" fields included: "9:30-11:00".
  std::string SlotLabel() const;

 protected:
  void Start() override;
  void OnEnable() override;
  void FixedUpdate() override;

 private:
  void OrderAnswer(const std::string& message);
};

}  // namespace app

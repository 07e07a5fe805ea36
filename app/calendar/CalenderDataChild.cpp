#include "app/calendar/CalenderDataChild.h"

#include <charconv>
#include <cstdio>

#include "app/account/UIManager.h"
#include "app/backend/APIManager.h"
#include "app/backend/DecodeAnswer.h"
#include "app/backend/PictureLoader.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"

namespace app {

using platform::Debug;

namespace {
// The shortest text that reads back as the same double, with "." whatever the locale.
std::string DecimalText(double value) {
  char buffer[32];
  char* const end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  return std::string(buffer, end);
}

std::string TwoDigits(int n) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02d", n);
  return buffer;
}
}  // namespace

void CalenderDataChild::OnEnable() { UserID = UIManager::Instance().UserHistoryData._data.id; }

void CalenderDataChild::SetIcon(const std::string& url) {
  Debug::Log("set icon call............" + url);
  Load(url, IconImage, "SetIcon");
}

void CalenderDataChild::SetBackGroundImage(const std::string& BackURL) {
  Load(BackURL, BackImage, "SetBackGroundImage");
}

void CalenderDataChild::Load(const std::string& url, platform::Weak<platform::ui::Image> target, const char* routine) {
  // Each load probes on its own: the icon and the background may be asked at different times.
  StartCoroutine(LoadPicture({url,
                              [target](platform::SpritePtr sprite) {
                                if (auto* image = target.Get()) image->sprite = std::move(sprite);
                              }}),
                 routine);
}

void CalenderDataChild::SetColor() {
  if (auto* image = ButtonImage.Get()) image->color = ButtonColor;
}

void CalenderDataChild::OnCalenderClick() {
  const platform::LocalDateTime now = gameObject().engine().clock().LocalNow();
  const std::string latitude = DecimalText(_latlong.latitude);
  const std::string longitude = DecimalText(_latlong.longitude);
  const std::string date = std::to_string(now.year) + "-" + TwoDigits(now.month) + "-" + TwoDigits(now.day);
  const std::string time = TwoDigits(now.hour) + ":" + TwoDigits(now.minute) + ":" + TwoDigits(now.second);
  Debug::Log("lat ::" + latitude);
  Debug::Log("Long ::" + longitude);
  Debug::Log("-----------------------------" + date);
  Debug::Log("tttttttttttttttttttttttttttt" + time);
  // The entry's place goes as a geocoder place id whatever its kind: the backend finds the
  // booked place by it, and the position is the one taken when the day group was laid out.
  APIManager::Instance().OnCheckin("", UserID, "", GooglePlaceID, latitude, longitude, "100", date, time,
                                   BindText(this, &CalenderDataChild::OnCheckinResponse));
}

void CalenderDataChild::OnCheckinResponse(const std::string& message) {
  auto decoded = DecodeAnswer<OrderPlaceResponse>(message, "calendar check-in response");
  if (!decoded) return;
  if (decoded->status_code == "0" || decoded->status_code == "1")
    UIManager::Instance().ShowInternetPop(decoded->message);
}

}  // namespace app

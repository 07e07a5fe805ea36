#include "app/calendar/CalenderDataChild.h"

#include "app/account/UIManager.h"
#include "app/backend/APIManager.h"
#include "app/backend/DecodeAnswer.h"
#include "app/backend/PictureLoader.h"
#include "app/checkin/CheckInCall.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"

namespace app {

using platform::Debug;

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
  Debug::Log("lat ::" + CheckInNumberText(_latlong.latitude));
  Debug::Log("Long ::" + CheckInNumberText(_latlong.longitude));
  // The entry's place goes as a geocoder place id whatever its kind: the backend finds the
  // booked place by it, and the position is the one taken when the day group was laid out.
  SendCheckIn(CheckInPlace::ByGooglePlaceID(GooglePlaceID), UserID, _latlong, gameObject().engine().clock().LocalNow(),
              TimeLine::Logged, BindText(this, &CalenderDataChild::OnCheckinResponse));
}

void CalenderDataChild::OnCheckinResponse(const std::string& message) {
  auto decoded = DecodeAnswer<OrderPlaceResponse>(message, "calendar check-in response");
  if (!decoded) return;
  if (decoded->status_code == "0" || decoded->status_code == "1")
    UIManager::Instance().ShowInternetPop(decoded->message);
}

}  // namespace app

/*
 * Runs a collectible from tap to disappearance. OnCheckIn sends the check-in, its answer comes
 * back to OnCheckInResponse, and an accepted one starts the Collect coroutine, which plays the
 * animation, shows the reward and hides the object. OnCollected starts a second ending that
 * destroys the object instead.
 */
#include "app/checkin/ARPrefeb.h"

#include "app/account/UIManager.h"
#include "app/backend/APIManager.h"
#include "app/backend/DecodeAnswer.h"
#include "app/backend/PictureLoader.h"
#include "app/checkin/CheckInCall.h"
#include "app/checkin/CreatCollectibles.h"
#include "platform/engine/Engine.h"

namespace app {

void ARPrefeb::OnEnable() { UserID = UIManager::Instance().UserHistoryData._data.id; }

// The picture arrives later, so the callback holds a weak handle and does nothing if the renderer
// has gone by then.
void ARPrefeb::SetIcon(const std::string& IconImage) {
  platform::Weak<platform::SpriteRenderer> target = _spriteRenderer;
  StartCoroutine(LoadPicture({IconImage,
                              [target](platform::SpritePtr sprite) {
                                if (auto* renderer = target.Get()) renderer->sprite = std::move(sprite);
                              }}),
                 "SetIcon");
}

void ARPrefeb::CheckInternetConnection(FlagCallback action) {
  APIManager::Instance().CheckInternetConnection(std::move(action));
}

void ARPrefeb::OnCheckIn() {
  // The user's marker of the camera view says where the user stands at the tap.
  if (const PositionWithLocationProvider* marker = CreatCollectibles::Instance()._posWithLocationProvider.Get())
    _latlong = marker->_currentlocation.LatitudeLongitude;
  SendCheckIn(CheckInPlace::ByPlaceID(PlaceID), UserID, _latlong, gameObject().engine().clock().LocalNow(),
              TimeLine::Logged, BindText(this, &ARPrefeb::OnCheckInResponse));
}

// An answer that is not accepted changes nothing here, so the collectible stays in view.
void ARPrefeb::OnCheckInResponse(const std::string& message) {
  auto decoded = DecodeAccepted<OrderPlaceResponse>(message, "collectible check-in response");
  if (!decoded) return;
  ItemCollected();
}

void ARPrefeb::ItemCollected() { StartCoroutine(Collect(), "ItemCollected"); }

void ARPrefeb::OnCollected() { StartCoroutine(Remove(), "OnCollected"); }

platform::Routine ARPrefeb::Collect() {
  // Enabling the animator comes before the wait, which leaves the animation two seconds before the
  // object is hidden.
  if (auto* animator = _animator.Get()) animator->SetEnabled(true);
  co_await platform::WaitForSeconds(kCollectSeconds);
  UIManager::Instance().ShowInternetPop(kCollectedText + coin);
  // Stays in the spawner's lists until the next clearing, no longer seen nor tappable.
  gameObject().SetActive(false);
}

platform::Routine ARPrefeb::Remove() {
  if (auto* animator = _animator.Get()) animator->SetBool(kSelectedParameter, true);
  co_await platform::WaitForSeconds(kCollectSeconds);
  // Comes last, after the wait, because it removes the object this coroutine belongs to.
  gameObject().engine().Destroy(&gameObject());
}

}  // namespace app

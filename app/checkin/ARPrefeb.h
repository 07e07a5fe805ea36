#pragma once
// A collectible in the camera view: it shows its picture at a place's position; tapped, it
// checks the user in there, and once the backend accepts, it plays its collect animation,
// tells the user the reward and disappears.
#include <string>

#include "app/backend/TextCallback.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Component.h"
#include "platform/engine/Routine.h"
#include "platform/engine/SpriteRenderer.h"
#include "platform/engine/Weak.h"
#include "platform/map/LatLon.h"

namespace app {

class ARPrefeb : public platform::Component {
 public:
  static constexpr double kCollectSeconds = 2;
  static constexpr const char* kSelectedParameter = "OnSelected";
  static constexpr const char* kCollectedText = "Congratulations You Collected :";

  platform::Weak<platform::SpriteRenderer> _spriteRenderer;
  platform::Weak<platform::Animator> _animator;
  std::string coin;     // reward points, as the backend wrote them
  std::string PlaceID;  // the collectible's place
  std::string UserID;
  platform::map::LatLon _latlong;  // the position of the last check-in

  void SetIcon(const std::string& IconImage);
  void CheckInternetConnection(FlagCallback action);
  void OnCheckIn();
  void OnCheckInResponse(const std::string& message);
  void ItemCollected();
  void OnCollected();

 protected:
  void OnEnable() override;

 private:
  platform::Routine Collect();
  platform::Routine Remove();
};

}  // namespace app

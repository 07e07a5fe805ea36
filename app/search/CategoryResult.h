#pragma once
// The cards of the map screen's lists: `CategoryResult` is one search result (a backend
// category place or a place the geocoder found) and selects it when tapped; `InnerContent`
// is one check-in history entry and only displays. Both load their pictures by URL with the
// shared picture loader, as routines on the card's own object, so they end with the card.
#include <string>

#include "app/backend/PlaceType.h"
#include "app/backend/TextCallback.h"
#include "platform/engine/Component.h"
#include "platform/engine/Weak.h"
#include "platform/map/LatLon.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace app {

// The picture and connectivity duties both card kinds share.
class RemotePictureCard : public platform::Component {
 public:
  platform::Weak<platform::ui::Image> BackImage, IconImage;

  void SetBackImages(const std::string& BackImageUrl);
  void SetIcon(const std::string& IconImageUrl);
  // The connectivity check, run on this card's object; the verdict goes to `action`.
  void CheckInternetConnection(FlagCallback action);

 private:
  void LoadInto(const std::string& url, platform::Weak<platform::ui::Image> target);
};

class CategoryResult : public RemotePictureCard {
 public:
  platform::Weak<platform::ui::Text> HEader, Address;
  platform::map::LatLon latLong;
  std::string PlaceID;  // backend place id, or the geocoder's feature id
  PlaceType _placeType = PlaceType::GoogleMapPlace;

  // Bound to the card's button: mark the place, move the map and open booking for it.
  void OnCategoryClick();
};

class InnerContent : public RemotePictureCard {
 public:
  platform::Weak<platform::ui::Text> _Header, _Address, _Coins;
};

}  // namespace app

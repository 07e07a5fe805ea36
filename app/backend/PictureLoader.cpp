#include "app/backend/PictureLoader.h"

#include <algorithm>

#include "app/account/UIManager.h"
#include "app/backend/APIManager.h"
#include "app/backend/ConnectivityProbe.h"
#include "platform/engine/Debug.h"
#include "platform/web/WebRequest.h"

namespace app {

using platform::Debug;

std::string WithoutBackslashes(const std::string& url) {
  std::string out = url;
  out.erase(std::remove(out.begin(), out.end(), '\\'), out.end());
  return out;
}

platform::Routine LoadPicture(PictureLoad load) {
  if (load.checkConnectivity) {
    ConnectivityProbe probe;
    co_await platform::WaitUntil([&probe] { return probe.IsDone(); });
    if (!probe.Reachable()) {
      Debug::Log("not connected");
      UIManager::Instance().ShowInternetPop(APIManager::kNoInternet);
      co_return;
    }
  }
  if (load.skipEmptyUrl && load.url.empty()) co_return;
  auto request = platform::web::WebRequest::GetTexture(WithoutBackslashes(load.url));
  request->Send();
  co_await platform::WaitUntil([r = request.get()] { return r->IsDone(); });
  // Unlike the backend's answers, an HTTP error status is a failure here.
  if (request->GetResult() != platform::web::WebRequest::Result::Success) {
    Debug::Log(request->Error());
    co_return;
  }
  platform::TexturePtr texture = request->Texture();
  if (!texture || texture->empty()) co_return;
  auto sprite = platform::Sprite::Whole(texture);
  if (load.onSprite) load.onSprite(std::move(sprite));
}

}  // namespace app

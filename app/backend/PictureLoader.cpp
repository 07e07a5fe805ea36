#include "app/backend/PictureLoader.h"

#include <algorithm>
#include <memory>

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
  std::unique_ptr<platform::web::WebRequest> request;
  if (!load.skipEmptyUrl || !load.url.empty())
    request = platform::web::WebRequest::GetTexture(WithoutBackslashes(load.url));
  if (load.checkConnectivity) {
    // As with the backend's operations, the picture goes out as soon as the check succeeds,
    // and not at all when it fails.
    ConnectivityProbe probe;
    if (request) request->SendAfter(probe.Request());
    co_await platform::WaitUntil([&probe] { return probe.IsDone(); });
    if (!probe.Reachable()) {
      Debug::Log("not connected");
      UIManager::Instance().ShowInternetPop(APIManager::kNoInternet);
      co_return;
    }
  } else if (request) {
    request->Send();
  }
  if (!request) co_return;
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

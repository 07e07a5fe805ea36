#include "platform/map/WebTileFetcher.h"

#include <memory>

#include "platform/web/WebRequest.h"

namespace platform::map {

TileFetcher WebTileFetcher() {
  return [](const std::string& url) -> TileFetchPoll {
    std::shared_ptr<web::WebRequest> request = web::WebRequest::GetTexture(url);
    request->Send();
    return [request]() -> std::optional<Result<TexturePtr>> {
      if (!request->IsDone()) return std::nullopt;
      if (request->GetResult() != web::WebRequest::Result::Success) return Failure(request->Error());
      TexturePtr texture = request->Texture();
      if (!texture) return Failure("tile is no PNG or JPEG picture");
      return texture;
    };
  };
}

}  // namespace platform::map

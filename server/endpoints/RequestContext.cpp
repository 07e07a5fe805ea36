#include "server/endpoints/RequestContext.h"

#include "server/media/MediaStore.h"

namespace server {

bool RequestContext::WithoutDatabase(const std::function<void()>& work) {
  if (lease == nullptr) {
    work();
    return true;
  }
  lease->Pause();
  work();  // should it throw, the lease ends without a connection, which it copes with
  return lease->Resume();
}

std::string RequestContext::PictureUrl(const std::string& fileName) const {
  if (fileName.empty()) return {};
  return publicUrl + std::string(MediaStore::kUrlPath) + fileName;
}

}  // namespace server

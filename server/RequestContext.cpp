/*
 * Joins picture URLs without adding separators, so kUrlPath must bring the slash after publicUrl.
 */
#include "server/RequestContext.h"

#include "server/MediaStore.h"

namespace server {

std::string RequestContext::PictureUrl(const std::string& fileName) const {
  if (fileName.empty()) return {};
  return publicUrl + std::string(MediaStore::kUrlPath) + fileName;
}

}  // namespace server

#pragma once
// Small distinct PNG pictures drawn from a name, for demo places, categories and collectibles.
#include <cstdint>
#include <string_view>
#include <vector>

namespace server {

class PictureMaker {
 public:
  enum class Shade { kDark, kLight };
  // A `size` x `size` picture whose colours and figure follow from `name`.
  static std::vector<uint8_t> Make(std::string_view name, Shade shade, int size = 96);
};

}  // namespace server

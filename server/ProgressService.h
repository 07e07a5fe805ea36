#pragma once
// How far the user has come: check-ins per category and collectibles gathered.
#include <nlohmann/json.hpp>

namespace server {

class FormInput;
struct RequestContext;

class ProgressService {
 public:
  // "sort" "A" lists by name A to Z, "D" Z to A; "start" and "end" are inclusive positions.
  static nlohmann::json CategoryProgress(RequestContext& ctx, const FormInput& form);
  static nlohmann::json CollectibleProgress(RequestContext& ctx, const FormInput& form);
};

}  // namespace server

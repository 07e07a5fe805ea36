#pragma once
// How far the user has come: check-ins per category and collectibles gathered.
#include <string>

namespace server {

class FormInput;
struct RequestContext;

class ProgressService {
 public:
  // "sort" "A" lists by name A to Z, "D" Z to A; "start" and "end" are inclusive positions.
  static std::string CategoryProgress(RequestContext& ctx, const FormInput& form);
  static std::string CollectibleProgress(RequestContext& ctx, const FormInput& form);
};

}  // namespace server

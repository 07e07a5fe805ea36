#pragma once
// The outcome of a storage operation: success, or a failure with a text for the log.
#include <string>
#include <utility>

namespace platform::storage {

struct Result {
  bool ok = true;
  std::string error;  // empty on success; never holds a stored secret

  static Result Success() { return {}; }
  static Result Failure(std::string why) { return {false, std::move(why)}; }
  explicit operator bool() const { return ok; }
};

}  // namespace platform::storage

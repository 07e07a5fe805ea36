#pragma once
// Calls a backend operation by its entry-method name with text arguments, for tools that
// speak the app's protocol without its screens (`waymark call`). An argument "@FILE" passes
// that file's bytes where the operation takes bytes (the profile photo).
#include <string>
#include <vector>

#include "app/backend/APIManager.h"

namespace app {

struct OperationSignature {
  std::string entry;
  std::vector<std::string> arguments;  // names, without the callback
};

const std::vector<OperationSignature>& OperationSignatures();

// Starts the operation; false with `error` set when the name or argument count is wrong or
// a photo file cannot be read.
bool InvokeOperation(APIManager& api, const std::string& entry, const std::vector<std::string>& args,
                     TextCallback callback, std::string& error);

}  // namespace app

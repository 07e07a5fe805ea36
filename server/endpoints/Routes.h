#pragma once
// The form endpoints under /api/: the file name each is served under, the function that
// answers it and the form fields it reads. The HTTP layer dispatches on this table; tools
// that drive the endpoints without it (the form fuzzer) and checks of what clients send read
// the same table.
#include <span>
#include <string>
#include <string_view>

namespace server {

class FormInput;
struct RequestContext;

// The answer is its JSON text (see ApiReply).
using Endpoint = std::string (*)(RequestContext&, const FormInput&);

struct Route {
  const char* file;  // "login.php"
  Endpoint endpoint;
  bool checksPassword;  // hashes a password: counted against the address's rate
  // The fields the endpoint reads, besides "token", which the HTTP layer checks for all of
  // them. A file part ("profile_photo") is listed like a field.
  std::span<const char* const> fields;
};

std::span<const Route> FormRoutes();
// The route served under `file`; null when there is none.
const Route* FindFormRoute(std::string_view file);

}  // namespace server

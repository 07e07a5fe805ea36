#pragma once
// The connectivity check: a GET of the probe page. Reachable means an answer without an
// HTTP error status; anything else is logged as "WWW Error : " and the error text.
#include <memory>

#include "platform/web/WebRequest.h"

namespace app {

class ConnectivityProbe {
 public:
  ConnectivityProbe();  // sends the probe
  bool IsDone() const { return request_->IsDone(); }
  // Once done: the verdict, logging the failure.
  bool Reachable() const;
  // The probe's request, for a request that is to go out only once it has succeeded.
  const platform::web::WebRequest& Request() const { return *request_; }

 private:
  std::unique_ptr<platform::web::WebRequest> request_;
};

}  // namespace app

/*
 * Sends one GET to the configured probe URL on construction; callers wait for IsDone before asking
 * Reachable, which logs the error text on failure.
 */
#include "app/backend/ConnectivityProbe.h"

#include "app/backend/BackendSettings.h"
#include "platform/engine/Debug.h"

namespace app {

ConnectivityProbe::ConnectivityProbe() : request_(platform::web::WebRequest::Get(BackendSettings::Current().probeUrl)) {
  request_->Send();
}

bool ConnectivityProbe::Reachable() const {
  if (request_->GetResult() == platform::web::WebRequest::Result::Success) return true;
  platform::Debug::Log("WWW Error : " + request_->Error());
  return false;
}

}  // namespace app

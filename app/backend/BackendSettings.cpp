#include "app/backend/BackendSettings.h"

#include "platform/web/UrlOrigin.h"

namespace app {

std::vector<platform::ConfigKey> BackendSettings::ConfigKeys() {
  return {{"base-url", "WAYMARK_BASE_URL", kDefaultBaseUrl, "URL", "the backend's address, ending in /api/"},
          {"token",
           "WAYMARK_TOKEN",
           kDefaultToken,
           "TOKEN",
           "the token every request carries",
           {},
           false,
           "the deployment's token"},
          {"probe-url", "WAYMARK_PROBE_URL", kDefaultProbeUrl, "URL", "what the connectivity check fetches"}};
}

BackendSettings BackendSettings::FromConfig(const platform::Config& config) {
  BackendSettings s;
  s.BASEURL = config.Get("base-url");
  s.USERTOKEN = config.Get("token");
  s.probeUrl = config.Get("probe-url");
  // Endpoint addresses are the base followed by a file name: a missing slash would glue them.
  if (!s.BASEURL.empty() && s.BASEURL.back() != '/') s.BASEURL += '/';
  return s;
}

bool BackendSettings::SendsFormsInClear() const {
  const platform::Result<platform::web::UrlOrigin> origin = platform::web::UrlOrigin::Parse(BASEURL);
  // False covers https and loopback, but also a base URL that does not parse as an origin.
  return origin && origin->InClear();
}

BackendSettings& BackendSettings::Current() {
  static BackendSettings current;
  return current;
}

}  // namespace app

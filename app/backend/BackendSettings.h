#pragma once
// Where the backend client talks to and with which token. Defaults point at the local
// reference server; a config file, the environment or flags change them without a rebuild.
#include <string>
#include <vector>

#include "platform/engine/Config.h"

namespace app {

struct BackendSettings {
  static constexpr const char* kDefaultBaseUrl = "http://127.0.0.1:8080/api/";
  static constexpr const char* kDefaultToken = "Zk7pXqTe2LwR9vNcHs4MbYd8JgAoF";
  static constexpr const char* kDefaultProbeUrl = "http://127.0.0.1:8080/ping";

  std::string BASEURL = kDefaultBaseUrl;    // ends in "/api/"
  std::string USERTOKEN = kDefaultToken;    // sent as "token" with every request
  std::string probeUrl = kDefaultProbeUrl;  // fetched by the connectivity check

  // "base-url" / WAYMARK_BASE_URL, "token" / WAYMARK_TOKEN, "probe-url" / WAYMARK_PROBE_URL.
  static std::vector<platform::ConfigKey> ConfigKeys();
  static BackendSettings FromConfig(const platform::Config& config);

  // True when the base URL is plain http to a host other than loopback: the forms, passwords
  // and token would travel readable, so the app refuses such a backend unless told otherwise.
  bool SendsFormsInClear() const;

  // The settings the running app uses.
  static BackendSettings& Current();
};

}  // namespace app

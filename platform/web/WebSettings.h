#pragma once
// Limits of the network layer. A request that runs past them ends as a connection error with
// curl's text, so nothing that waits on the network can wait forever.
namespace platform::web {

struct WebSettings {
  long connectTimeoutMs = 15000;
  long totalTimeoutMs = 60000;
  bool verifyTls = true;
  // Off closes each connection after its request: for tests that stop a server between
  // cases, which would otherwise wait for the idle kept-alive connections to time out.
  bool reuseConnections = true;
  // On lets forms go over plain http to any host (a lab backend); off, only to loopback.
  bool allowInsecureHttp = false;
};

// Applies to requests sent afterwards.
void SetWebSettings(const WebSettings& settings);
WebSettings GetWebSettings();

}  // namespace platform::web

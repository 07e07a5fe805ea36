#pragma once
// Settings of one backend instance; the command line and the environment fill them.
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

namespace server {

inline constexpr const char* kDefaultToken = "Zk7pXqTe2LwR9vNcHs4MbYd8JgAoF";

struct ServerOptions {
  std::string host = "127.0.0.1";
  int port = 8080;  // 0 picks a free port
  std::string dbPath = "waymark.db";
  std::string dataDir = "waymark-data";  // uploaded and generated pictures live in <dataDir>/media
  std::string token = kDefaultToken;
  bool seedDemo = false;
  std::string publicUrl;  // base of picture URLs; empty means http://HOST:PORT
  // The gazetteer index /geocode searches; empty or missing: /geocode answers 503.
  std::string gazetteerPath;
  // The base map /tiles draws (cmd/waymark-basemap's file); empty or missing: /tiles answers 503.
  std::string baseMapPath;
  int threads = 128;  // request threads; each kept-alive connection holds one
  size_t maxBodyBytes = size_t{8} * 1024 * 1024;
  // The time rules (one check-in a day, slots in the past) read; empty means the system clock.
  std::function<std::chrono::system_clock::time_point()> clock;
};

}  // namespace server

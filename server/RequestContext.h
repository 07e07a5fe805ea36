#pragma once
// What one endpoint call may use: a borrowed database connection, the picture store, the
// public address for picture and page URLs, the moment the request is served, who sent it,
// the limits it is held to and the mail queue.
#include <chrono>
#include <string>

#include "server/ServerOptions.h"

namespace server {

class Database;
class Mailer;
class MediaStore;

struct RequestContext {
  Database& db;
  MediaStore& media;
  std::string publicUrl;  // scheme, host and port, without a trailing "/"
  std::chrono::system_clock::time_point now;
  std::string client;  // the client's address, for the per-address limits
  AbuseLimits limits;
  Mailer* mailer = nullptr;  // the server's outgoing mail; null where none is sent

  // Absolute URL of a stored picture; empty for no picture.
  std::string PictureUrl(const std::string& fileName) const;
};

}  // namespace server

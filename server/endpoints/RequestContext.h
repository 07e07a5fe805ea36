#pragma once
// What one endpoint call may use: a borrowed database connection, the picture store, the
// public address for picture and page URLs, the moment the request is served, who sent it,
// the limits it is held to and the mail queue.
#include <chrono>
#include <functional>
#include <string>

#include "server/core/ServerOptions.h"
#include "server/storage/DatabasePool.h"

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
  // The lease `db` came from; null where the connection is not borrowed from a pool.
  DatabasePool::Lease* lease = nullptr;

  // Runs `work`, which must not touch `db`, with the connection given back to the pool, so
  // that requests waiting their turn for a password hash hold no database connection; false
  // when no connection could be had again afterwards.
  bool WithoutDatabase(const std::function<void()>& work);

  // Absolute URL of a stored picture; empty for no picture.
  std::string PictureUrl(const std::string& fileName) const;
};

}  // namespace server

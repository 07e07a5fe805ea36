#pragma once
// The reference backend: serves the app's POST endpoints under "/api/", the pictures that
// the answers name, and the connectivity probe page, on its own threads.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Result.h"
#include "server/core/ServerOptions.h"

namespace server {

class Database;
class DatabasePool;
class MediaStore;
class WalCheckpointer;
class HttpListener;
class TileService;
class Mailer;
class AddressRate;
class JobSlots;
class PostgresReader;
struct HttpRequest;
struct HttpResponse;

class WaymarkServer {
 public:
  // How long an idle connection stays open for its next request.
  static constexpr int kKeepAliveSeconds = 2;

  explicit WaymarkServer(ServerOptions options);
  ~WaymarkServer();
  WaymarkServer(const WaymarkServer&) = delete;
  WaymarkServer& operator=(const WaymarkServer&) = delete;

  // Opens the database and the picture folder, binds and starts serving; a failure says
  // which step kept it from serving.
  platform::Result<void> Start();
  void Stop();

  int Port() const { return port_; }
  std::string BaseUrl() const;   // http://127.0.0.1:PORT/api/
  std::string ProbeUrl() const;  // http://127.0.0.1:PORT/ping
  // The Maildir folder mails go into when no SMTP server is set: <dataDir>/outbox.
  std::string OutboxFolder() const;
  std::string PublicUrl() const { return publicUrl_; }
  const ServerOptions& Options() const { return options_; }
  // Bytes of tiles this process counts on disk.
  std::uint64_t TileDiskBytes() const;
  // Bytes of request bodies and answers the HTTP layer holds now, and the most it may hold.
  size_t BufferedBytes() const;
  size_t MemoryBudget() const;

 private:
  // Runs on a worker of the HTTP layer: finds the route and answers it.
  HttpResponse Serve(HttpRequest& request);
  // Runs on the I/O thread that read the request: the answer when it needs no wait, else
  // nothing and the request goes to a worker.
  std::optional<HttpResponse> QuickAnswer(const HttpRequest& request);
  HttpResponse ServeForm(HttpRequest& request, const std::string& file);
  HttpResponse ServePicture(const std::string& name);
  HttpResponse ServeResetPage(HttpRequest& request, bool emailChange);
  std::string ClientHost() const;
  // Ends the read transaction of I/O thread `thread`'s reader, if it holds one.
  void EndReadBatch(size_t thread);

  ServerOptions options_;
  int port_ = 0;
  std::string publicUrl_;
  std::unique_ptr<MediaStore> media_;
  bool sqlite_ = true;
  std::unique_ptr<WalCheckpointer> checkpointer_;  // SQLite only
  std::unique_ptr<DatabasePool> pool_;
  // One read connection for each I/O thread, used by that thread alone (SQLite only).
  std::vector<std::unique_ptr<Database>> readers_;
  // For each reader: whether it holds a read transaction that its thread's batch ends.
  std::vector<char> readerInBatch_;
  // On PostgreSQL, one connection for each I/O thread that it reads through without blocking.
  std::vector<std::unique_ptr<PostgresReader>> postgresReaders_;
  std::unique_ptr<TileService> tiles_;
  std::unique_ptr<Mailer> mailer_;
  std::unique_ptr<AddressRate> passwordRate_;
  std::unique_ptr<AddressRate> geocodeRate_;
  std::unique_ptr<AddressRate> tileRate_;
  // Geocoding runs on a few threads at a time, with a bounded queue.
  std::unique_ptr<JobSlots> geocodeSlots_;
  std::unique_ptr<HttpListener> http_;
};

}  // namespace server

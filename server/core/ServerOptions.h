#pragma once
// Settings of one backend instance; the command line and the environment fill them.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace server {

inline constexpr const char* kDefaultToken = "Zk7pXqTe2LwR9vNcHs4MbYd8JgAoF";

// How often one client may try what an attacker would repeat: a setting each, with a safe
// default; tests raise or lower them.
struct AbuseLimits {
  // Failed logins for one e-mail from one client address within the window, after which
  // further attempts are refused until the oldest leaves it.
  int loginFailures = 10;
  int loginWindowSeconds = 15 * 60;
  // Sign-ups and password-reset requests within an hour, per client address and per e-mail.
  int signupsPerAddress = 20;
  int signupsPerEmail = 3;
  int resetsPerAddress = 10;
  int resetsPerEmail = 3;
  // E-mail changes within an hour, per client address and per account: each change tells
  // whether the address asked for is taken, so they are counted like sign-ups.
  int emailChangesPerAddress = 10;
  int emailChangesPerAccount = 3;
  // Places one account may register from the map search, and visits it may book, in a day.
  int placesPerDay = 20;
  int bookingsPerDay = 20;
  // Reward points one account may earn in a day by checking in at places registered from the
  // map search. Anyone may register such a place anywhere and book it at once, so by default
  // they earn nothing; curated places (QR, collectibles, categories) earn their points.
  int mapPlacePointsPerDay = 0;
  // Rates per client address, counted in each process's memory so that a flood costs no
  // database work: requests that check or set a password (login, sign-up, password change)
  // a minute, /geocode searches a second, tiles drawn afresh (not in the cache) a second.
  // Each allows a burst of as many at once as a minute's or a second's worth, times two.
  int passwordChecksPerMinute = 30;
  int geocodesPerSecond = 5;
  int tileMissesPerSecond = 50;
  // All stored uploads together (profile photos).
  std::uint64_t uploadQuotaBytes = std::uint64_t{2} * 1024 * 1024 * 1024;
};

struct ServerOptions {
  std::string host = "127.0.0.1";
  int port = 8080;  // 0 picks a free port
  // The storage: an SQLite file's path, or a postgresql:// URL (several servers may share one).
  std::string dbPath = "waymark.db";
  // Connections to PostgreSQL this process keeps at most (SQLite: one per request thread).
  int dbConnections = 16;
  std::string dataDir = "waymark-data";  // uploaded and generated pictures live in <dataDir>/media
  std::string token = kDefaultToken;
  bool seedDemo = false;
  std::string publicUrl;  // base of picture and reset-link URLs; empty means http://HOST:PORT
  // Outgoing mail (password resets): empty smtpUrl writes each mail into the Maildir
  // <dataDir>/outbox; else smtp://HOST[:PORT] or smtps://HOST[:PORT] sends it from smtpFrom.
  std::string smtpUrl;
  std::string smtpFrom = "no-reply@localhost";
  size_t mailQueue = 256;  // mails waiting for the sender; more are dropped
  // The gazetteer index /geocode searches; empty or missing: /geocode answers 503.
  std::string gazetteerPath;
  // The base map /tiles draws (cmd/waymark-basemap's file); empty or missing: /tiles answers 503.
  std::string baseMapPath;
  // The tiles kept on disk under <dataDir>/tiles, at most this many bytes.
  std::uint64_t tileCacheBytes = std::uint64_t{1024} * 1024 * 1024;
  int threads = 128;  // workers that run the requests' handlers, one database connection each
  int ioThreads = 4;  // threads that accept, read and write connections; they never block
  // On SQLite, check-arounds are answered on the I/O thread that read them, through a read
  // connection of its own that never waits (WAL readers do not wait for writers; a busy file
  // sends the request to a worker instead). Off, every request goes to a worker.
  bool readsOnIoThreads = true;
  size_t maxBodyBytes = size_t{8} * 1024 * 1024;
  // A connection's header must arrive within headerSeconds, its body within bodySeconds.
  int headerSeconds = 10;
  int bodySeconds = 60;
  // Open connections one client address may hold, and all clients together.
  int maxConnectionsPerAddress = 64;
  int maxConnections = 8192;
  // Request bodies and answers waiting for their clients, all connections together; 0 means a
  // quarter of the machine's memory.
  size_t memoryBudgetBytes = 0;
  AbuseLimits limits;
  // The time rules (one check-in a day, slots in the past) read; empty means the system clock.
  std::function<std::chrono::system_clock::time_point()> clock;
};

}  // namespace server

#include "server/core/WaymarkServer.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "server/accounts/AccountService.h"
#include "server/accounts/Crypto.h"
#include "server/accounts/EmailAddress.h"
#include "server/accounts/EmailChange.h"
#include "server/accounts/Mailer.h"
#include "server/accounts/PasswordReset.h"
#include "server/core/DemoSeed.h"
#include "server/endpoints/ApiReply.h"
#include "server/endpoints/BookingService.h"
#include "server/endpoints/CheckinService.h"
#include "server/endpoints/PlaceService.h"
#include "server/endpoints/ProgressService.h"
#include "server/endpoints/RequestContext.h"
#include "server/endpoints/Routes.h"
#include "server/geo/GeocodeService.h"
#include "server/geo/TileService.h"
#include "server/http/AddressRate.h"
#include "server/http/FormInput.h"
#include "server/http/HttpListener.h"
#include "server/http/JobSlots.h"
#include "server/media/MediaStore.h"
#include "server/storage/Database.h"
#include "server/storage/DatabasePool.h"
#include "server/storage/PostgresReader.h"
#include "server/storage/WalCheckpointer.h"

namespace server {

namespace {

constexpr const char* kProbePage =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Waymark</title></head>"
    "<body><p>Waymark server is running.</p></body></html>";

// Geocoding searches that run at once, and that may wait for a turn.
constexpr int kGeocodesAtOnce = 4;
constexpr int kGeocodesWaiting = 32;

constexpr std::string_view kApiPath = "/api/";

HttpResponse Json(int status, std::string body) {
  HttpResponse response;
  response.status = status;
  response.contentType = "application/json; charset=utf-8";
  response.body = std::move(body);
  return response;
}

const char* ErrorText(int status) {
  switch (status) {
    case 400:
      return "The request could not be read";
    case 404:
      return "Unknown address";
    case 405:
      return "This address only answers POST requests";
    case 413:
      return "The request is too large";
    case 414:
      return "The request address is too long";
    case 415:
      return "Unsupported request body";
    case 429:
      return "Too many requests from your address, please wait a moment";
    case 503:
      return "The server is busy, please try again";
    default:
      return "The request could not be served";
  }
}

HttpResponse Refusal(int status) { return Json(status, ApiReply::Refuse(ErrorText(status))); }

// Sets `path`'s mode to `mode` when it exists.
void KeepPrivate(const std::string& path, std::filesystem::perms mode) {
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) std::filesystem::permissions(path, mode, ec);
}

HttpResponse TooMany() {
  HttpResponse answer = Refusal(429);
  answer.headers.emplace_back("Retry-After", "1");
  return answer;
}

bool IsKnownMethod(const std::string& method) {
  for (const char* known : {"GET", "HEAD", "POST", "PUT", "DELETE", "OPTIONS", "PATCH", "TRACE", "CONNECT"}) {
    if (method == known) return true;
  }
  return false;
}

// The probe page is a constant: it is answered on the I/O thread, so that it says the server
// is up even while every worker is busy.
HttpResponse ProbePage() {
  HttpResponse page;
  page.contentType = "text/html; charset=utf-8";
  page.body = kProbePage;
  return page;
}

// The places a tile shows as dots with their names.
std::vector<TileRenderer::Dot> PlaceDots(DatabasePool& pool, const TileBounds& box) {
  std::vector<TileRenderer::Dot> dots;
  DatabasePool::Lease db = pool.Acquire();
  if (!db) return dots;
  // Around it a name's width and a half to either side and half a tile above and below: the
  // places whose pins or names reach over from the next tiles, and the places whose names
  // could cover theirs, so that the tiles on both sides of an edge draw the same.
  const double marginLat = (box.north - box.south) * 0.5;
  const double marginLng = (box.east - box.west) * 1.5;
  // Only the server's own places (the QR ones it was given, not those users register from a
  // geocoder's answer), through their partial index: anyone can register places, and those
  // neither crowd the map nor slow its tiles.
  Statement st = db->Prepare(
      "SELECT p.lat, p.lng, p.name, COALESCE(c.name, '') FROM places p LEFT JOIN categories c ON c.id = p.category_id "
      "WHERE p.place_type = 'QR' AND p.lat BETWEEN ?1 AND ?2 AND p.lng BETWEEN ?3 AND ?4 ORDER BY p.id");
  st.Bind(1, box.south - marginLat).Bind(2, box.north + marginLat);
  st.Bind(3, box.west - marginLng).Bind(4, box.east + marginLng);
  while (st.Step()) dots.push_back({st.Real(0), st.Real(1), st.Text(2), st.Text(3)});
  return dots;
}

// "/tiles/Z/X/Y.png" split into its three numbers' texts, which the tile service checks.
std::optional<std::array<std::string, 3>> TilePath(std::string_view path) {
  constexpr std::string_view kPrefix = "/tiles/";
  constexpr std::string_view kSuffix = ".png";
  if (path.size() <= kPrefix.size() + kSuffix.size() || path.substr(0, kPrefix.size()) != kPrefix ||
      path.substr(path.size() - kSuffix.size()) != kSuffix)
    return std::nullopt;
  std::string_view rest = path.substr(kPrefix.size(), path.size() - kPrefix.size() - kSuffix.size());
  std::array<std::string, 3> parts;
  for (std::size_t i = 0; i < 3; ++i) {
    const std::size_t slash = i < 2 ? rest.find('/') : rest.size();
    if (slash == std::string_view::npos || slash == 0 || slash > 6) return std::nullopt;
    for (char c : rest.substr(0, slash))
      if (c < '0' || c > '9') return std::nullopt;
    parts[i] = std::string(rest.substr(0, slash));
    rest = i < 2 ? rest.substr(slash + 1) : std::string_view();
  }
  return parts;
}

// Endpoints that write their answer as text while their rows are read, tried before the
// route's endpoint; they pass on forms that ask their file for something else.
using WritingEndpoint = std::optional<PlaceService::WrittenAnswer> (*)(RequestContext&, const FormInput&);

WritingEndpoint WritingEndpointOf(std::string_view file) {
  if (file == "getplacebyname.php") return &PlaceService::WriteAround;
  return nullptr;
}

HttpResponse WrittenJson(std::string body) {
  HttpResponse response;
  response.contentType = "application/json; charset=utf-8";
  response.body = std::move(body);
  return response;
}

// The form of a request that an I/O thread may answer itself: a well-formed form with the
// right token, of a few hundred bytes, for an endpoint that writes its answer. Anything else
// goes to a worker, which answers it as it answers every form.
std::optional<FormInput> FastForm(const HttpRequest& request, const std::string& apiToken) {
  if (request.method != "POST") return std::nullopt;
  // A check-around's form is a few hundred bytes; reading a large one is left to a worker.
  if (request.body.size() + request.query.size() > FormInput::kMaxUrlEncodedBytes) return std::nullopt;
  const std::string_view path = request.path;
  if (path.substr(0, kApiPath.size()) != kApiPath) return std::nullopt;
  if (WritingEndpointOf(path.substr(kApiPath.size())) == nullptr) return std::nullopt;
  FormInput form = FormInput::FromRequest(request.query, request.contentType, request.body);
  if (form.ReadStatus() != 0 || !form.BadEncodingField().empty()) return std::nullopt;
  auto token = form.Get("token");
  if (!token || !Crypto::ConstantTimeEquals(*token, apiToken)) return std::nullopt;
  return form;
}

// The check-around of QR places on PostgreSQL, sent through the reader of the I/O thread that
// read it and answered when its rows come back; false hands the request to a worker. Refusals
// and every other form are a worker's too.
bool AnswerLater(const HttpRequest& request, HttpReply reply, const std::string& apiToken,
                 const std::vector<std::unique_ptr<PostgresReader>>& readers, HttpListener& http,
                 const std::string& publicUrl) {
  const auto thread = static_cast<size_t>(request.ioThread);
  if (thread >= readers.size()) return false;
  std::optional<FormInput> form = FastForm(request, apiToken);
  if (!form) return false;
  const std::optional<PlaceService::QrAroundAsk> ask = PlaceService::ReadQrAround(*form);
  if (!ask) return false;
  std::vector<std::string> values = {PostgresReader::Text(ask->lat), PostgresReader::Text(ask->lng),
                                     PostgresReader::Text(ask->radius), PostgresReader::Text(ask->limit)};
  return readers[thread]->Run(http, request.ioThread, std::move(values),
                              [reply = std::move(reply), url = publicUrl](Statement* rows) {
                                std::optional<std::string> body;
                                if (rows != nullptr) body = PlaceService::WriteQrAround(url, *rows);
                                if (!body) return reply(std::nullopt);
                                reply(WrittenJson(std::move(*body)));
                              });
}

// A connection for reads on an I/O thread: it never waits for a lock, so a busy file sends
// the request to a worker instead of stalling every connection of the thread, and it cannot
// write.
platform::Result<std::unique_ptr<Database>> OpenReader(const std::string& path) {
  auto db = std::make_unique<Database>();
  if (auto opened = db->Open(path, /*migrate=*/false); !opened) return platform::Failure(opened.error());
  if (auto set = db->ExecScript("PRAGMA busy_timeout=0; PRAGMA query_only=1"); !set) {
    return platform::Failure(set.error());
  }
  return db;
}

// Addresses stored before the comparison folded Unicode (letter case beyond ASCII, decomposed
// letters, compatibility letters) are brought to today's form, so their owners still find their
// accounts. One that would become another account's address is left as it is.
void RefoldStoredEmails(Database& db) {
  std::vector<std::pair<std::string, std::string>> changes;
  {
    Statement st = db.Prepare("SELECT id, email FROM users");
    while (st.Step()) {
      std::optional<std::string> normal = EmailAddress::Normalize(st.Text(1));
      if (normal && *normal != st.Text(1)) changes.emplace_back(st.Text(0), *normal);
    }
  }
  int kept = 0;
  for (const auto& [id, email] : changes) {
    Statement update = db.Prepare("UPDATE users SET email = ?1 WHERE id = ?2");
    update.Bind(1, email).Bind(2, id);
    if (!update.Run()) ++kept;
  }
  // Counted only: an account's id is its credential, and its address is personal.
  if (kept > 0) {
    std::cerr << "waymark-server: " << kept
              << " stored e-mail addresses are kept as they were: their folded forms are other accounts'" << std::endl;
  }
}

}  // namespace

WaymarkServer::WaymarkServer(ServerOptions options) : options_(std::move(options)) {}

WaymarkServer::~WaymarkServer() { Stop(); }

std::string WaymarkServer::ClientHost() const {
  const std::string& host = options_.host;
  if (host.empty() || host == "0.0.0.0" || host == "::" || host == "[::]") return "127.0.0.1";
  if (host.find(':') != std::string::npos && host.front() != '[') return "[" + host + "]";
  return host;
}

std::string WaymarkServer::BaseUrl() const { return "http://" + ClientHost() + ":" + std::to_string(port_) + "/api/"; }

std::string WaymarkServer::ProbeUrl() const { return "http://" + ClientHost() + ":" + std::to_string(port_) + "/ping"; }

std::string WaymarkServer::OutboxFolder() const {
  return (std::filesystem::path(options_.dataDir) / "outbox").string();
}

platform::Result<void> WaymarkServer::Start() {
  if (http_) return platform::Failure("the server is already running");
  if (!Crypto::Init()) return platform::Failure("libsodium could not be initialised");
  if (options_.token.empty()) return platform::Failure("the API token must not be empty");
  if (options_.threads < 1) options_.threads = 1;
  if (!options_.clock) options_.clock = [] { return std::chrono::system_clock::now(); };

  // The data folder holds the photos, the outbox and the tiles: the server's user's alone,
  // whatever the process's umask (the embedded server runs inside the app).
  {
    std::error_code ec;
    std::filesystem::create_directories(options_.dataDir, ec);
    KeepPrivate(options_.dataDir, std::filesystem::perms::owner_all);
  }
  media_ = std::make_unique<MediaStore>();
  if (auto opened = media_->Open(options_.dataDir); !opened) return opened;
  media_->SetQuota(options_.limits.uploadQuotaBytes);
  if (!DemoSeed::EnsureDefaultPictures(*media_)) {
    return platform::Failure("cannot write the default pictures into " + media_->Folder());
  }
  {
    // The first connection creates or migrates the schema before any request thread opens one.
    Database db;
    if (auto opened = db.Open(options_.dbPath); !opened) {
      return platform::Failure("cannot open the database " + PrintableLocation(options_.dbPath) + ": " +
                               opened.error());
    }
    sqlite_ = db.Dialect() == SqlDialect::kSqlite;
    // SQLite gives its WAL and shared-memory files the database file's mode.
    if (sqlite_) {
      for (const char* suffix : {"", "-wal", "-shm"}) {
        KeepPrivate(options_.dbPath + suffix, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
      }
    }
    RefoldStoredEmails(db);
    if (options_.seedDemo) {
      if (auto seeded = DemoSeed::SeedIfEmpty(db, *media_, options_.clock()); !seeded) {
        return platform::Failure("cannot seed the demo data: " + seeded.error());
      }
    }
  }
  if (sqlite_) {
    checkpointer_ = std::make_unique<WalCheckpointer>();
    if (auto started = checkpointer_->Start(options_.dbPath); !started) {
      checkpointer_.reset();
      return platform::Failure("cannot open the database " + options_.dbPath + ": " + started.error());
    }
  }
  // A PostgreSQL server takes a bounded number of connections from all processes together;
  // request threads beyond the pool's size wait for a connection to come back. The I/O
  // threads' readers are counted in the same bound, each taking one while the pool keeps at
  // least half of it; an I/O thread without one hands its check-arounds to the workers.
  const int postgresReaders =
      sqlite_ || !options_.readsOnIoThreads ? 0 : std::min(std::max(1, options_.ioThreads), options_.dbConnections / 2);
  const size_t connections =
      sqlite_ ? static_cast<size_t>(options_.threads)
              : std::min<size_t>(options_.threads, static_cast<size_t>(options_.dbConnections - postgresReaders));
  pool_ = std::make_unique<DatabasePool>(options_.dbPath, connections);
  if (sqlite_ && options_.readsOnIoThreads) {
    for (int i = 0; i < std::max(1, options_.ioThreads); ++i) {
      auto reader = OpenReader(options_.dbPath);
      if (!reader) {
        if (checkpointer_) checkpointer_->Stop();
        checkpointer_.reset();
        readers_.clear();
        return platform::Failure("cannot open the database " + options_.dbPath + ": " + reader.error());
      }
      readers_.push_back(std::move(*reader));
    }
    readerInBatch_.assign(readers_.size(), 0);
  }
  if (postgresReaders > 0) {
    for (int i = 0; i < postgresReaders; ++i) {
      auto reader = PostgresReader::Open(options_.dbPath, PlaceService::QrAroundSql(SqlDialect::kPostgres),
                                         {PostgresReader::Param::kReal, PostgresReader::Param::kReal,
                                          PostgresReader::Param::kReal, PostgresReader::Param::kInteger});
      if (!reader) {
        postgresReaders_.clear();
        return platform::Failure("cannot open the database " + PrintableLocation(options_.dbPath) + ": " +
                                 reader.error());
      }
      postgresReaders_.push_back(std::move(*reader));
    }
  }
  TileService::Options tileOptions;
  tileOptions.baseMapPath = options_.baseMapPath;
  tileOptions.gazetteerPath = options_.gazetteerPath;
  tileOptions.cacheDir = (std::filesystem::path(options_.dataDir) / "tiles").string();
  tileOptions.dots = [this](const TileBounds& box) { return PlaceDots(*pool_, box); };
  tileOptions.diskBytes = options_.tileCacheBytes;
  tiles_ = std::make_unique<TileService>(std::move(tileOptions));
  Mailer::Settings mail;
  mail.smtpUrl = options_.smtpUrl;
  mail.maildir = OutboxFolder();
  mail.from = options_.smtpFrom;
  mail.queueLimit = options_.mailQueue;
  mailer_ = std::make_unique<Mailer>(mail);
  platform::Result<void> mailing = mailer_->Start();
  for (const char* sub : {"", "tmp", "new", "cur"}) {
    KeepPrivate((std::filesystem::path(OutboxFolder()) / sub).string(), std::filesystem::perms::owner_all);
  }
  KeepPrivate(media_->Folder(), std::filesystem::perms::owner_all);
  if (!mailing) {
    mailer_.reset();
    if (checkpointer_) checkpointer_->Stop();
    checkpointer_.reset();
    return mailing;
  }

  const AbuseLimits& abuse = options_.limits;
  passwordRate_ =
      std::make_unique<AddressRate>(abuse.passwordChecksPerMinute / 60.0, 2.0 * abuse.passwordChecksPerMinute);
  geocodeRate_ = std::make_unique<AddressRate>(abuse.geocodesPerSecond, 2.0 * abuse.geocodesPerSecond);
  tileRate_ = std::make_unique<AddressRate>(abuse.tileMissesPerSecond, 2.0 * abuse.tileMissesPerSecond);
  geocodeSlots_ = std::make_unique<JobSlots>(kGeocodesAtOnce, kGeocodesWaiting);

  HttpLimits limits;
  limits.ioThreads = options_.ioThreads;
  limits.workers = options_.threads;
  limits.headerTime = std::chrono::seconds(options_.headerSeconds);
  limits.bodyTime = std::chrono::seconds(options_.bodySeconds);
  limits.keepAlive = std::chrono::seconds(kKeepAliveSeconds);
  limits.maxBodyBytes = options_.maxBodyBytes;
  limits.maxConnectionsPerAddress = options_.maxConnectionsPerAddress;
  limits.maxConnections = options_.maxConnections;
  limits.memoryBudgetBytes = options_.memoryBudgetBytes;
  HttpDeferredAnswer later;
  if (!postgresReaders_.empty()) {
    later = [this](const HttpRequest& request, HttpReply reply) {
      return AnswerLater(request, std::move(reply), options_.token, postgresReaders_, *http_, publicUrl_);
    };
  }
  http_ = std::make_unique<HttpListener>(
      limits, [this](HttpRequest& request) { return Serve(request); }, &Refusal,
      [this](const HttpRequest& request) { return QuickAnswer(request); }, std::move(later));
  // The readers' waiting runs hold connections, which go while the I/O threads' contexts exist.
  http_->OnTeardown([this] {
    for (auto& reader : postgresReaders_) reader->DropWaiting();
  });
  // The public address names the port, which a port of 0 only has once bound; handlers read it.
  auto beforeServing = [this](int port) {
    port_ = port;
    publicUrl_ =
        options_.publicUrl.empty() ? "http://" + ClientHost() + ":" + std::to_string(port_) : options_.publicUrl;
    while (!publicUrl_.empty() && publicUrl_.back() == '/') publicUrl_.pop_back();
  };
  if (auto listening = http_->Start(options_.host, options_.port, beforeServing); !listening) {
    http_.reset();
    mailer_->Stop();
    mailer_.reset();
    if (checkpointer_) checkpointer_->Stop();
    checkpointer_.reset();
    return listening;
  }
  return {};
}

std::uint64_t WaymarkServer::TileDiskBytes() const { return tiles_ ? tiles_->DiskBytes() : 0; }

size_t WaymarkServer::BufferedBytes() const { return http_ ? http_->BufferedBytes() : 0; }

size_t WaymarkServer::MemoryBudget() const { return http_ ? http_->MemoryBudget() : 0; }

void WaymarkServer::Stop() {
  if (http_) http_->Stop();
  http_.reset();
  // After the listener: no I/O thread is left to read through them.
  readers_.clear();
  postgresReaders_.clear();
  // After the listener: no handler is left that could still queue a mail.
  if (mailer_) mailer_->Stop();
  mailer_.reset();
  if (checkpointer_) checkpointer_->Stop();
  checkpointer_.reset();
}

HttpResponse WaymarkServer::Serve(HttpRequest& request) {
  try {
    if (!IsKnownMethod(request.method)) return Refusal(400);
    // Routes match the decoded path, so "/media/..%2Fx" is the path "/media/../x".
    std::string path = FormInput::PercentDecode(request.path, /*plusIsSpace=*/false);
    bool get = request.method == "GET" || request.method == "HEAD";
    if (request.method == "POST" && path.compare(0, kApiPath.size(), kApiPath) == 0) {
      return ServeForm(request, path.substr(kApiPath.size()));
    }
    if (get && path == "/ping") return ProbePage();
    if ((get || request.method == "POST") && (path == PasswordReset::kPath || path == EmailChange::kPath)) {
      return ServeResetPage(request, path == EmailChange::kPath);
    }
    if (get && path == "/geocode") {
      if (!geocodeRate_->Allow(request.peer)) return TooMany();
      std::multimap<std::string, std::string> params;
      for (auto& [name, value] : FormInput::ParseUrlEncoded(request.query)) {
        params.emplace(std::move(name), std::move(value));
      }
      GeocodeReply reply;
      geocodeSlots_->RunOrThrow([&] { reply = GeocodeService::Search(options_.gazetteerPath, params); });
      return Json(reply.status, std::move(reply.body));
    }
    if (get) {
      if (auto tile = TilePath(path)) {
        TileService::Reply reply =
            tiles_->Get((*tile)[0], (*tile)[1], (*tile)[2], [&] { return tileRate_->Allow(request.peer); });
        if (!reply.png) return Json(reply.status, ApiReply::Refuse(reply.message));
        HttpResponse png;
        png.contentType = "image/png";
        png.headers.emplace_back("Cache-Control", "public, max-age=86400");
        png.body = *reply.png;
        return png;
      }
    }
    const std::string_view media = MediaStore::kUrlPath;
    if (get && path.size() > media.size() && path.compare(0, media.size(), media) == 0 &&
        path.find('/', media.size()) == std::string::npos) {
      return ServePicture(path.substr(media.size()));
    }
    return Refusal(404);
  } catch (const ServerBusy&) {
    return Refusal(503);
  } catch (const std::exception&) {
    return Json(500, ApiReply::Refuse("The server could not handle this request"));
  }
}

std::optional<HttpResponse> WaymarkServer::QuickAnswer(const HttpRequest& request) {
  if ((request.method == "GET" || request.method == "HEAD") && request.path == "/ping") return ProbePage();
  const auto thread = static_cast<size_t>(request.ioThread);
  if (thread >= readers_.size()) return std::nullopt;
  try {
    std::optional<FormInput> form = FastForm(request, options_.token);
    if (!form) return std::nullopt;
    const WritingEndpoint writer = WritingEndpointOf(std::string_view(request.path).substr(kApiPath.size()));
    Database& reader = *readers_[thread];
    // The requests a thread has in hand share one read transaction, which ends as soon as
    // they are answered: SQLite's locks and checks of the file are then taken once for all
    // of them, while each answer is at most as old as the batch it came in, and a checkpoint
    // waits for no reader longer than one batch.
    if (readerInBatch_[thread] == 0) {
      // The end is queued first, so that no way out of here leaves the transaction open.
      http_->AfterBatch(request.ioThread, [this, thread] { EndReadBatch(thread); });
      if (!reader.Prepare("BEGIN").Run()) return std::nullopt;
      readerInBatch_[thread] = 1;
    }
    RequestContext ctx{reader,       *media_,         publicUrl_,    options_.clock(),
                       request.peer, options_.limits, mailer_.get(), /*lease=*/nullptr};
    std::optional<PlaceService::WrittenAnswer> written = writer(ctx, *form);
    if (written && written->unread) EndReadBatch(thread);  // the next request starts afresh
    if (!written || written->unread) return std::nullopt;
    return WrittenJson(std::move(written->body));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void WaymarkServer::EndReadBatch(size_t thread) {
  if (readerInBatch_[thread] == 0) return;
  readerInBatch_[thread] = 0;
  Database& reader = *readers_[thread];
  if (!reader.Prepare("COMMIT").Run()) static_cast<void>(reader.Prepare("ROLLBACK").Run());
}

HttpResponse WaymarkServer::ServeForm(HttpRequest& request, const std::string& file) {
  const Route* route = FindFormRoute(file);
  if (!route) return Refusal(404);
  FormInput form = FormInput::FromRequest(request.query, request.contentType, request.body);
  if (form.ReadStatus() != 0) return Refusal(form.ReadStatus());
  const bool forgot = file == "forgotpassword.php";
  auto refuse = [forgot](std::string_view message) {
    // The forgot-password form reads its status from "status".
    return Json(200, forgot ? ApiReply::WithStatus(false, message) : ApiReply::Refuse(message));
  };
  if (!form.BadEncodingField().empty()) return refuse("The request text is not valid UTF-8");
  auto token = form.Get("token");
  if (!token || !Crypto::ConstantTimeEquals(*token, options_.token)) return refuse("Invalid token");
  if (route->checksPassword && !passwordRate_->Allow(request.peer)) {
    return refuse("Too many password checks from your address, please try again in a minute");
  }
  DatabasePool::Lease db = pool_->Acquire();
  if (!db) return refuse("The server cannot reach its database, please try again");
  RequestContext ctx{*db, *media_, publicUrl_, options_.clock(), request.peer, options_.limits, mailer_.get(), &db};
  if (const WritingEndpoint writer = WritingEndpointOf(file)) {
    if (std::optional<PlaceService::WrittenAnswer> written = writer(ctx, form)) {
      return WrittenJson(std::move(written->body));
    }
  }
  // The forgot-password endpoint writes "status" into all its answers itself.
  std::string answer = route->endpoint(ctx, form);
  // The form's text carried a password: it leaves no copy in freed memory.
  if (route->checksPassword) Crypto::Wipe(request.body);
  return Json(200, std::move(answer));
}

HttpResponse WaymarkServer::ServeResetPage(HttpRequest& request, bool emailChange) {
  const bool post = request.method == "POST";
  FormInput form = FormInput::FromRequest(request.query, post ? request.contentType : "", post ? request.body : "");
  if (form.ReadStatus() != 0) return Refusal(form.ReadStatus());
  if (post && !passwordRate_->Allow(request.peer)) return TooMany();
  DatabasePool::Lease db = pool_->Acquire();
  if (!db) return Json(503, ApiReply::Refuse("The server cannot reach its database, please try again"));
  RequestContext ctx{*db, *media_, publicUrl_, options_.clock(), request.peer, options_.limits, mailer_.get(), &db};
  if (emailChange) return post ? EmailChange::Submit(ctx, form) : EmailChange::ShowForm(ctx, form);
  return post ? PasswordReset::Submit(ctx, form) : PasswordReset::ShowForm(ctx, form);
}

HttpResponse WaymarkServer::ServePicture(const std::string& name) {
  auto bytes = MediaStore::IsStoredName(name) ? media_->Read(name) : std::nullopt;
  if (!bytes) return Json(404, ApiReply::Refuse("No such picture"));
  HttpResponse picture;
  picture.contentType = "image/png";
  picture.headers.emplace_back("Cache-Control", "public, max-age=3600");
  // Stored uploads are pictures and nothing else: a browser must not guess otherwise.
  picture.headers.emplace_back("X-Content-Type-Options", "nosniff");
  picture.body = std::move(*bytes);
  return picture;
}

}  // namespace server

/*
 * Runs the HTTP side of the program: it prepares storage, binds a socket, serves requests on a
 * background thread and shuts down again. Start() builds the media store, schema, checkpointer,
 * connection pool and tile service before it registers routes and listens, because the handlers
 * use these objects through `this` without checking them. An API request passes an encoding check,
 * a token check and a connection lease before its endpoint function turns the form into JSON.
 * Tiles, pictures, geocoding and the probe page have routes of their own that ask for no token.
 * Non-null http_ marks a started server, and error_ holds the reason when Start() returns false.
 */
#include "server/WaymarkServer.h"

#include <httplib.h>
#include <sys/socket.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

#include "server/AccountService.h"
#include "server/ApiReply.h"
#include "server/BookingService.h"
#include "server/CheckinService.h"
#include "server/Crypto.h"
#include "server/Database.h"
#include "server/DatabasePool.h"
#include "server/DemoSeed.h"
#include "server/FormInput.h"
#include "server/GeocodeService.h"
#include "server/MediaStore.h"
#include "server/PlaceService.h"
#include "server/ProgressService.h"
#include "server/RequestContext.h"
#include "server/TileService.h"
#include "server/WalCheckpointer.h"

namespace server {

// cpp-httplib is linked as Debian builds it, with a listen backlog of 5 compiled in; a burst
// of phones connecting at once would overflow it and wait for SYN retries. Linux lets a
// listening socket be given a new backlog by calling listen() again.
class HttpServer : public httplib::Server {
 public:
  // svr_sock_ is a protected member of httplib::Server, hence the derived class. It holds a socket
  // only after a successful bind, so call this after bind_to_port or bind_to_any_port.
  bool WidenBacklog() { return ::listen(svr_sock_, SOMAXCONN) == 0; }
};

namespace {

constexpr const char* kProbePage =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Waymark</title></head>"
    "<body><p>Waymark server is running.</p></body></html>";

using Endpoint = nlohmann::json (*)(RequestContext&, const FormInput&);

void SendJson(httplib::Response& res, const nlohmann::json& body) {
  res.set_content(ApiReply::Dump(body), "application/json; charset=utf-8");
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
    default:
      return "The request could not be served";
  }
}

// The places a tile shows as dots, with a margin so a dot on a tile's edge is drawn whole by
// both tiles.
std::vector<TileRenderer::Dot> PlaceDots(DatabasePool& pool, const TileBounds& box) {
  std::vector<TileRenderer::Dot> dots;
  DatabasePool::Lease db = pool.Acquire();
  if (!db) return dots;
  // The margin is 5% of the box on each side: a box 10 degrees tall is searched 0.5 degrees
  // further north and south.
  const double marginLat = (box.north - box.south) * 0.05;
  const double marginLng = (box.east - box.west) * 0.05;
  Statement st =
      db->Prepare("SELECT lat, lng FROM places WHERE lat BETWEEN ? AND ? AND lng BETWEEN ? AND ? ORDER BY id");
  st.Bind(1, box.south - marginLat).Bind(2, box.north + marginLat);
  st.Bind(3, box.west - marginLng).Bind(4, box.east + marginLng);
  while (st.Step()) dots.push_back({st.Real(0), st.Real(1)});
  return dots;
}

}  // namespace

WaymarkServer::WaymarkServer(ServerOptions options) : options_(std::move(options)) {}

WaymarkServer::~WaymarkServer() { Stop(); }

// Turns the bind address into one a client can connect to. Wildcard hosts mean "all interfaces"
// and are no destination, so they become loopback; a bare IPv6 host gets the brackets a URL needs
// before its port, so "::1" becomes "[::1]", while a bracketed one stays as it is.
std::string WaymarkServer::ClientHost() const {
  const std::string& host = options_.host;
  if (host.empty() || host == "0.0.0.0" || host == "::" || host == "[::]") return "127.0.0.1";
  if (host.find(':') != std::string::npos && host.front() != '[') return "[" + host + "]";
  return host;
}

// Uses port_, the port really bound, which differs from options_.port when that is 0; the result
// is meaningful only after Start() has succeeded.
std::string WaymarkServer::BaseUrl() const { return "http://" + ClientHost() + ":" + std::to_string(port_) + "/api/"; }

std::string WaymarkServer::ProbeUrl() const { return "http://" + ClientHost() + ":" + std::to_string(port_) + "/ping"; }

bool WaymarkServer::Start() {
  if (http_) {
    error_ = "the server is already running";
    return false;
  }
  if (!Crypto::Init()) {
    error_ = "libsodium could not be initialised";
    return false;
  }
  if (options_.token.empty()) {
    error_ = "the API token must not be empty";
    return false;
  }
  // At least one thread is needed to serve anything; the corrected number sizes both the
  // connection pool and the HTTP thread pool.
  if (options_.threads < 1) options_.threads = 1;
  // The clock is read once for seeding and once per API request, so an endpoint sees a single
  // "now" throughout.
  if (!options_.clock) options_.clock = [] { return std::chrono::system_clock::now(); };

  media_ = std::make_unique<MediaStore>();
  if (!media_->Open(options_.dataDir, error_)) return false;
  if (!DemoSeed::EnsureDefaultPictures(*media_)) {
    error_ = "cannot write the default pictures into " + media_->Folder();
    return false;
  }
  {
    // The first connection creates or migrates the schema before any request thread opens one.
    Database db;
    if (!db.Open(options_.dbPath)) {
      error_ = "cannot open the database " + options_.dbPath + ": " + db.Error();
      return false;
    }
    if (options_.seedDemo && !DemoSeed::SeedIfEmpty(db, *media_, options_.clock(), error_)) {
      error_ = "cannot seed the demo data: " + error_;
      return false;
    }
  }
  // Started only after the block above has closed its own connection and the schema exists.
  checkpointer_ = std::make_unique<WalCheckpointer>();
  if (!checkpointer_->Start(options_.dbPath, error_)) {
    error_ = "cannot open the database " + options_.dbPath + ": " + error_;
    checkpointer_.reset();
    return false;
  }
  pool_ = std::make_unique<DatabasePool>(options_.dbPath, static_cast<size_t>(options_.threads));
  // The options are filled by position, so the default memoryBytes is spelled out to reach the
  // dots member after it. The callback reads pool_ when a tile is drawn, so the pool must exist by
  // then.
  tiles_ = std::make_unique<TileService>(TileService::Options{
      options_.baseMapPath, options_.gazetteerPath, (std::filesystem::path(options_.dataDir) / "tiles").string(),
      TileService::Options{}.memoryBytes, [this](const TileBounds& box) { return PlaceDots(*pool_, box); }});

  http_ = std::make_unique<HttpServer>();
  int threads = options_.threads;
  // httplib takes ownership of the returned queue and deletes it when listening ends.
  http_->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
  http_->set_tcp_nodelay(true);
  http_->set_keep_alive_max_count(1000000);
  // An idle kept-alive connection holds its thread in cpp-httplib's wait for the next
  // request, and stop() joins that thread: the timeout bounds how long Stop() can take.
  // Clients sending a screen's requests back to back still share one connection.
  http_->set_keep_alive_timeout(kKeepAliveSeconds);
  http_->set_read_timeout(10, 0);
  http_->set_write_timeout(10, 0);
  // httplib answers a larger body with 413, which ErrorText puts into words.
  http_->set_payload_max_length(options_.maxBodyBytes);
  RegisterRoutes();

  // Port 0 lets the system choose a free port. Both branches leave port_ at -1 on failure, so one
  // check covers them.
  if (options_.port == 0) {
    port_ = http_->bind_to_any_port(options_.host);
  } else {
    port_ = http_->bind_to_port(options_.host, options_.port) ? options_.port : -1;
  }
  if (port_ <= 0) {
    error_ = "cannot listen on " + options_.host + ":" + std::to_string(options_.port);
    http_.reset();
    return false;
  }
  if (!http_->WidenBacklog()) {
    error_ = "cannot widen the listen backlog";
    http_.reset();
    return false;
  }
  // Handlers read publicUrl_ without a lock, so it gets its final value before the listening
  // thread starts. Trailing slashes are cut so that a path with a leading slash can follow.
  publicUrl_ = options_.publicUrl.empty() ? "http://" + ClientHost() + ":" + std::to_string(port_) : options_.publicUrl;
  while (!publicUrl_.empty() && publicUrl_.back() == '/') publicUrl_.pop_back();

  // listen_after_bind blocks until stop() is called, so it needs its own thread.
  thread_ = std::thread([this] { http_->listen_after_bind(); });
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!http_->is_running()) {
    if (std::chrono::steady_clock::now() > deadline) {
      error_ = "the HTTP server did not start";
      Stop();
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// The order matters: stop() ends the accept loop, the join waits for it and its request threads,
// and only then may http_ be destroyed. The checkpointer goes last, when no request can write any
// more. Each step is guarded, so calling this twice or without Start() does nothing harmful.
void WaymarkServer::Stop() {
  if (http_) http_->stop();
  if (thread_.joinable()) thread_.join();
  http_.reset();
  if (checkpointer_) checkpointer_->Stop();
  checkpointer_.reset();
}

void WaymarkServer::RegisterRoutes() {
  struct Route {
    const char* file;
    Endpoint endpoint;
  };
  static constexpr Route kRoutes[] = {
      {"login.php", &AccountService::Login},
      {"signup.php", &AccountService::Signup},
      {"update_profile.php", &AccountService::UpdateProfile},
      {"change_password.php", &AccountService::ChangePassword},
      {"forgotpassword.php", &AccountService::ForgotPassword},
      {"getplacebyname.php", &PlaceService::SearchOrAround},
      {"google_place.php", &PlaceService::RegisterGeocoderPlace},
      {"slotavailable.php", &BookingService::SlotAvailable},
      {"placeorder.php", &BookingService::PlaceOrder},
      {"next_checkins.php", &BookingService::NextCheckins},
      {"checkin.php", &CheckinService::Checkin},
      {"checkin_list.php", &CheckinService::History},
      {"category_progress.php", &ProgressService::CategoryProgress},
      {"collectable_process.php", &ProgressService::CollectibleProgress},
  };
  for (const Route& route : kRoutes) {
    std::string file = route.file;
    bool forgot = file == "forgotpassword.php";
    Endpoint endpoint = route.endpoint;
    // The handler runs long after this loop has ended, so it copies endpoint and forgot instead of
    // referring to them. Refusals here leave the HTTP status alone: the client learns the outcome
    // from the JSON body.
    http_->Post("/api/" + file, [this, endpoint, forgot](const httplib::Request& req, httplib::Response& res) {
      auto reply = [&](nlohmann::json body) {
        // The forgot-password form reads its status from "status".
        if (forgot && !body.contains("status")) body["status"] = body.value("status_code", "0");
        SendJson(res, body);
      };
      FormInput form = FormInput::FromRequest(req);
      if (!form.BadEncodingField().empty()) return reply(ApiReply::Refuse("The request text is not valid UTF-8"));
      auto token = form.Get("token");
      // The comparison's duration does not tell how much of a guess was right. It comes before the
      // lease, so a wrong token never occupies a connection.
      if (!token || !Crypto::ConstantTimeEquals(*token, options_.token)) {
        return reply(ApiReply::Refuse("Invalid token"));
      }
      // The lease lasts until the handler returns, so the connection stays valid for the whole
      // endpoint call.
      DatabasePool::Lease db = pool_->Acquire();
      if (!db) return reply(ApiReply::Refuse("The server cannot reach its database, please try again"));
      RequestContext ctx{*db, *media_, publicUrl_, options_.clock()};
      reply(endpoint(ctx, form));
    });
  }

  http_->Get("/ping", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(kProbePage, "text/html; charset=utf-8");
  });

  http_->Get("/geocode", [this](const httplib::Request& req, httplib::Response& res) {
    GeocodeReply reply = GeocodeService::Search(options_.gazetteerPath, req.params);
    res.status = reply.status;
    SendJson(res, reply.body);
  });

  // The pattern admits digits of any length, so the texts go to TileService, which checks the
  // numbers: /tiles/3/4/2.png arrives as z "3", x "4", y "2".
  http_->Get(R"(/tiles/(\d+)/(\d+)/(\d+)\.png)", [this](const httplib::Request& req, httplib::Response& res) {
    TileService::Reply reply = tiles_->Get(req.matches[1], req.matches[2], req.matches[3]);
    res.status = reply.status;
    if (!reply.png) return SendJson(res, ApiReply::Refuse(reply.message));
    res.set_header("Cache-Control", "public, max-age=86400");
    res.set_content(*reply.png, "image/png");
  });

  // kUrlPath becomes part of the regular expression; the name is group 1 only while that constant
  // has no capture group itself.
  http_->Get(std::string(MediaStore::kUrlPath) + "([^/]+)",
             [this](const httplib::Request& req, httplib::Response& res) {
               std::string name = req.matches[1];
               // The name is checked before Read, so a rejected one gets the same 404 as a missing
               // picture.
               auto bytes = MediaStore::IsStoredName(name) ? media_->Read(name) : std::nullopt;
               if (!bytes) {
                 res.status = 404;
                 SendJson(res, ApiReply::Refuse("No such picture"));
                 return;
               }
               res.set_header("Cache-Control", "public, max-age=3600");
               // set_content takes only a const reference in this cpp-httplib: a picture is moved
               // into the body instead of copied.
               res.body = std::move(*bytes);
               // Filling res.body directly bypasses set_content, which would otherwise have set
               // this header.
               res.set_header("Content-Type", "image/png");
             });

  // httplib calls this for every status from 400 up, including those set by the handlers above. A
  // body already present, such as a tile's own 404 message, is kept; only bare errors get a
  // general text.
  http_->set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (!res.body.empty()) return;
    SendJson(res, ApiReply::Refuse(ErrorText(res.status)));
  });
  // Catches what a handler throws, such as a JSON or filesystem exception, and keeps its details
  // from the client. The body set here also makes the error handler above leave the reply alone.
  http_->set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    res.status = 500;
    SendJson(res, ApiReply::Refuse("The server could not handle this request"));
  });
}

}  // namespace server

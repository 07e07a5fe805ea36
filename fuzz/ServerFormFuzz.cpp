// A request to the backend's form endpoints from arbitrary bytes, read the way the HTTP layer
// hands it over:
//
//   line 1  the endpoint's file name ("login.php"); an unknown name picks one by its first byte
//   line 2  the Content-Type
//   line 3  the query string
//   rest    the body
//
// The seeds name the demo user and a QR code of the demo data as "{user}" and "{qr}": their
// values are random to each seeded database, so they are put in here.
//
// The body goes through the URL-encoded and multipart parsers, then the form is served by the
// endpoint on a database seeded with the demo data, which is put back after every request so
// that each input runs on the same data. Requests the server would refuse before the endpoint
// (unreadable body, text that is not UTF-8) stop there, as they do in the server.
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/json/JsonValue.h"
#include "server/core/DemoAccount.h"
#include "server/core/DemoSeed.h"
#include "server/endpoints/RequestContext.h"
#include "server/endpoints/Routes.h"
#include "server/http/FormInput.h"
#include "server/media/MediaStore.h"
#include "server/storage/Database.h"
#include "server/storage/Statement.h"

namespace {

using server::FormInput;

// A fixed moment, so that the time rules answer the same for the same input.
constexpr std::chrono::system_clock::time_point kNow{std::chrono::seconds{1782900000}};

struct Backend {
  std::filesystem::path folder;
  server::Database db;
  server::MediaStore media;
  sqlite3* pristine = nullptr;  // the seeded data, in memory
  std::set<std::filesystem::path> pictures;
  std::string user;  // the demo user's id
  std::string qr;    // the first place's QR code

  Backend() {
    char name[] = "/tmp/waymark-fuzz-XXXXXX";
    if (!mkdtemp(name)) abort();
    folder = name;
    if (!media.Open((folder / "data").string()) || !server::DemoSeed::EnsureDefaultPictures(media)) abort();
    if (!db.Open((folder / "waymark.db").string()) || !server::DemoSeed::SeedIfEmpty(db, media, kNow)) abort();
    if (sqlite3_open(":memory:", &pristine) != SQLITE_OK || !Copy(db.SqliteHandle(), pristine)) abort();
    for (const auto& entry : std::filesystem::directory_iterator(media.Folder())) pictures.insert(entry.path());
    user = Text("SELECT id FROM users WHERE email = ?1", server::kDemoEmail);
    qr = Text("SELECT code FROM qr_codes ORDER BY place_id LIMIT 1", "");
  }
  ~Backend() {
    sqlite3_close(pristine);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  Backend(const Backend&) = delete;
  Backend& operator=(const Backend&) = delete;

  static bool Copy(sqlite3* from, sqlite3* to) {
    sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
    if (!backup) return false;
    sqlite3_backup_step(backup, -1);
    return sqlite3_backup_finish(backup) == SQLITE_OK;
  }

  std::string Text(const char* sql, const char* parameter) {
    server::Statement statement = db.Prepare(sql);
    if (*parameter) statement.Bind(1, parameter);
    if (!statement.Step()) abort();
    return statement.Text(0);
  }

  // Back to the seeded data and pictures.
  void Reset() {
    if (!Copy(pristine, db.SqliteHandle())) abort();
    for (const auto& entry : std::filesystem::directory_iterator(media.Folder())) {
      if (!pictures.count(entry.path())) std::filesystem::remove(entry.path());
    }
  }
};

Backend& TheBackend() {
  static Backend backend;
  return backend;
}

std::string_view NextLine(std::string_view& rest) {
  const size_t end = rest.find('\n');
  const std::string_view line = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  TheBackend();
  return 0;
}

void Replace(std::string& text, std::string_view from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Backend& backend = TheBackend();
  std::string request(reinterpret_cast<const char*>(data), size);
  Replace(request, "{user}", backend.user);
  Replace(request, "{qr}", backend.qr);
  std::string_view rest(request);
  const std::string_view file = NextLine(rest);
  const std::string_view contentType = NextLine(rest);
  const std::string_view query = NextLine(rest);
  const std::string_view body = rest;

  FormInput::ParseUrlEncoded(query);
  FormInput::ParseUrlEncoded(body);
  if (const std::string boundary = FormInput::MultipartBoundary(contentType); !boundary.empty()) {
    FormInput::ParseMultipart(body, boundary);
  }
  const FormInput form = FormInput::FromRequest(query, contentType, body);
  if (form.ReadStatus() != 0 || !form.BadEncodingField().empty()) return 0;

  const std::span<const server::Route> routes = server::FormRoutes();
  const server::Route* route = server::FindFormRoute(file);
  if (!route) route = &routes[file.empty() ? 0 : static_cast<uint8_t>(file[0]) % routes.size()];
  server::RequestContext ctx{backend.db, backend.media, "http://127.0.0.1:8080", kNow, "127.0.0.1", {}, nullptr};
  const std::string answer = route->endpoint(ctx, form);
  // Every answer is JSON text: an object with the status the app branches on.
  const auto parsed = platform::json::JsonValue::Parse(answer, [](const platform::json::JsonValue& top) {
    if (!top.IsObject() || !top["status_code"].IsString()) abort();
  });
  if (!parsed) abort();
  backend.Reset();
  return 0;
}

// The server's check-around held against what the same work costs elsewhere, measured side by
// side in one run, on the same CPUs, in alternating turns, with wrk as the one client on CPUs
// of its own, the same POST body (the map screen's check-around, radius 100) and the same
// database file:
//   - nginx serving a fixed answer made of the server's own answer bytes;
//   - the bare query in this process: the same R*Tree query and the same JSON text, one core;
//   - their sum is what a request costs at the least: HTTP handled as cheaply as nginx does,
//     the answer made as cheaply as the bare query makes it. CPUs / (nginx's + the bare
//     query's CPU time per request) is the limit, and the server's check-around is reported
//     as a share of it and as its own CPU time per request;
//   - nginx + PHP-FPM running the same query through PDO, with a persistent connection and
//     with one opened per request, where php-fpm is installed;
//   - /ping against nginx's fixed small answer.
// Under scripts/with-postgres the same again on PostgreSQL, where the bare query goes through
// libpq. Every answer is checked byte for byte against the server's before anything is timed.
//   wm_bench_server_nginx [cpus] [seconds per turn] [turns]
#include <httplib.h>
#include <libpq-fe.h>
#include <sched.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/Figures.h"
#include "bench/support/Nginx.h"
#include "bench/support/PhpFpm.h"
#include "bench/support/ProcessCpu.h"
#include "bench/support/Wrk.h"
#include "platform/json/JsonString.h"
#include "server/core/ServerOptions.h"
#include "server/core/WaymarkServer.h"
#include "server/geo/GeoMath.h"
#include "server/media/MediaStore.h"
#include "server/storage/Database.h"
#include "tests/server/TestStorage.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/DemoServer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The map screen's check-around: the phone sends its longitude in "lattitude".
constexpr double kLat = 29.97917;
constexpr double kLng = 31.13423;
constexpr double kRadius = 100;
constexpr int kLimit = 500;
const std::string kAroundBody = std::string("user_id=bench&token=") + server::kDefaultToken +
                                "&sortby=collectable&lattitude=31.13423&longitude=29.97917&radius=100"
                                "&collectable_Type=QR";

// The server's QR check-around as one statement: ?1 latitude, ?2 longitude, ?3 radius, ?4
// the most rows, ?5-?8 the box (SQLite), and the answer's columns in the order of its fields.
// A copy of the server's own text: were they to part, the byte check of the answers says so.
constexpr const char* kPlaceColumns =
    "p.id, p.name, p.dark_image, p.light_image, p.lat, p.lng, p.address, p.description, p.reward_point, "
    "p.status, p.place_type, p.created_at, p.updated_at, COALESCE(c.name, ''), COALESCE(c.dark_image, ''), "
    "COALESCE(c.light_image, ''), "
    "COALESCE((SELECT ar_image FROM collectibles WHERE place_id = p.id ORDER BY id LIMIT 1), '')";
// `nearestFirst` false: the SQLite search without its ORDER BY, at most ?4 rows, as the server
// reads it first (SQLite keeps an ordered search's nearest rows in a temporary b-tree).
std::string AroundSql(bool postgres, bool nearestFirst = true) {
  const std::string order = nearestFirst ? " ORDER BY d, id LIMIT ?4" : " LIMIT ?4";
  const std::string around =
      postgres ? "SELECT id, d FROM (SELECT p.id AS id, wm_distance(p.lat, p.lng, ?1, ?2) AS d FROM places p"
                 " WHERE ST_DWithin(p.geog, ST_SetSRID(ST_MakePoint(?2, ?1), 4326)::geography, ?3 * 1.0001 + 1.0,"
                 " false) AND p.place_type = 'QR') around WHERE d <= ?3" +
                     order
               : "SELECT id, d FROM (SELECT p.id AS id, wm_distance(p.lat, p.lng, ?1, ?2) AS d"
                 " FROM places_geo g JOIN places p ON p.id = g.id"
                 " WHERE g.max_lat >= ?5 AND g.min_lat <= ?6 AND g.max_lng >= ?7 AND g.min_lng <= ?8"
                 " AND p.place_type = 'QR') around WHERE d <= ?3" +
                     order;
  return std::string("SELECT ") + kPlaceColumns + ", around.d FROM (" + around +
         ") around JOIN places p ON p.id = around.id LEFT JOIN categories c ON c.id = p.category_id"
         " ORDER BY around.d, around.id";
}

// The statement with each ?N as one plain "?" (PDO's placeholders), and the N of each in the
// order they stand. Each is cast as the server binds it, since PDO binds PHP's numbers as text.
std::string Positional(const std::string& sql, bool postgres, std::vector<int>& order) {
  std::string out;
  for (size_t i = 0; i < sql.size(); ++i) {
    if (sql[i] != '?') {
      out += sql[i];
      continue;
    }
    size_t end = i + 1;
    int n = 0;
    while (end < sql.size() && sql[end] >= '0' && sql[end] <= '9') n = n * 10 + (sql[end++] - '0');
    order.push_back(n);
    if (postgres)
      out += n == 4 ? "CAST(? AS bigint)" : "CAST(? AS double precision)";
    else
      out += n == 4 ? "CAST(? AS INTEGER)" : "CAST(? AS REAL)";
    i = end - 1;
  }
  return out;
}

// The same with $N, cast, for libpq.
std::string Dollars(const std::string& sql) {
  std::string out;
  for (size_t i = 0; i < sql.size(); ++i) {
    if (sql[i] != '?') {
      out += sql[i];
      continue;
    }
    size_t end = i + 1;
    while (end < sql.size() && sql[end] >= '0' && sql[end] <= '9') ++end;
    const std::string n = sql.substr(i + 1, end - i - 1);
    out += "$" + n + (n == "4" ? "::bigint" : "::double precision");
    i = end - 1;
  }
  return out;
}

// JSON text as the server writes it: keys in order, strings through the same string writer.
void AppendString(std::string& out, const char* text, size_t size) {
  platform::json::AppendString(out, std::string_view(text, size));
}

void AppendCoordinate(std::string& out, double value) {
  char buf[64];
  char* end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 7).ptr;
  while (end > buf && end[-1] == '0') --end;
  if (end > buf && end[-1] == '.') --end;
  if (end - buf == 2 && buf[0] == '-' && buf[1] == '0') {
    out += "\"0\"";
    return;
  }
  out += '"';
  out.append(buf, end);
  out += '"';
}

// One row's columns as text, whichever library read them.
struct Row {
  std::function<std::pair<const char*, size_t>(int)> text;
  std::function<double(int)> real;
};

// The check-around's answer from its rows: `rows` calls `each` once per row.
void WriteAnswer(std::string& out, const std::string& media,
                 const std::function<void(const std::function<void(const Row&)>&)>& rows) {
  out.clear();
  out += "{\"data\":[";
  size_t count = 0;
  auto key = [&out](const char* name) {
    out += '"';
    out += name;
    out += "\":";
  };
  auto plain = [&out](const Row& row, int column) {
    const auto [text, size] = row.text(column);
    AppendString(out, text, size);
  };
  auto picture = [&out, &media](const Row& row, int column) {
    const auto [text, size] = row.text(column);
    if (size == 0) {
      out += "\"\"";
      return;
    }
    std::string url = media;
    url.append(text, size);
    AppendString(out, url.data(), url.size());
  };
  rows([&](const Row& row) {
    if (count++ > 0) out += ',';
    out += '{';
    key("address");
    plain(row, 6);
    out += ',';
    key("ar");
    picture(row, 16);
    out += ",\"category\":{";
    key("category_dark_image");
    picture(row, 14);
    out += ',';
    key("category_light_image");
    picture(row, 15);
    out += ',';
    key("category_name");
    plain(row, 13);
    out += "},";
    key("created_at");
    plain(row, 11);
    out += ',';
    key("dark_image");
    picture(row, 2);
    out += ',';
    key("description");
    plain(row, 7);
    out += ',';
    key("id");
    plain(row, 0);
    out += ',';
    key("lattitude");
    AppendCoordinate(out, row.real(4));
    out += ',';
    key("light_image");
    picture(row, 3);
    out += ',';
    key("longitude");
    AppendCoordinate(out, row.real(5));
    out += ',';
    key("name");
    plain(row, 1);
    out += ',';
    key("place_type");
    plain(row, 10);
    out += R"(,"qr":"",)";
    key("reward_point");
    plain(row, 8);
    out += ',';
    key("status");
    plain(row, 9);
    out += ',';
    key("updated_at");
    plain(row, 12);
    out += '}';
  });
  out += R"(],"message":")" + std::to_string(count) + R"( QR places around you","status_code":"1"})";
}

// The query and its answer without HTTP: on SQLite through its C interface, on PostgreSQL
// through libpq, each with its statement prepared once.
class BareQuery {
 public:
  virtual ~BareQuery() = default;
  // Writes the answer into `out`; false when the query failed.
  virtual bool Answer(std::string& out) = 0;
};

class SqliteBare final : public BareQuery {
 public:
  SqliteBare(const std::string& path, std::string media) : media_(std::move(media)) {
    // The server's own opening: its pragmas and its distance function.
    if (!db_.Open(path, false)) return;
    for (const bool nearestFirst : {true, false}) {
      const std::string sql = AroundSql(false, nearestFirst);
      sqlite3_stmt*& st = nearestFirst ? st_ : unordered_;
      if (sqlite3_prepare_v3(db_.SqliteHandle(), sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK)
        st = nullptr;
    }
    oneBox_ = server::BoxesAround(kLat, kLng, kRadius).size() == 1;
  }
  ~SqliteBare() override {
    sqlite3_finalize(st_);
    sqlite3_finalize(unordered_);
  }
  SqliteBare(const SqliteBare&) = delete;
  SqliteBare& operator=(const SqliteBare&) = delete;
  bool Ready() const { return st_ != nullptr && unordered_ != nullptr && oneBox_; }

  bool Answer(std::string& out) override {
    // Unordered first, one row past the most, as the server reads it; in order only past that.
    int rows = 0;
    if (!Run(unordered_, kLimit + 1, out, rows)) return false;
    return rows <= kLimit || Run(st_, kLimit, out, rows);
  }

 private:
  bool Run(sqlite3_stmt* st, int most, std::string& out, int& rows) {
    // The box as the server works it out for each request.
    const auto boxes = server::BoxesAround(kLat, kLng, kRadius);
    const server::GeoBox& box = boxes.front();
    sqlite3_bind_double(st, 1, kLat);
    sqlite3_bind_double(st, 2, kLng);
    sqlite3_bind_double(st, 3, kRadius);
    sqlite3_bind_int(st, 4, most);
    sqlite3_bind_double(st, 5, box.minLat);
    sqlite3_bind_double(st, 6, box.maxLat);
    sqlite3_bind_double(st, 7, box.minLng);
    sqlite3_bind_double(st, 8, box.maxLng);
    const Row row{[st](int c) {
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                    return std::pair<const char*, size_t>(text != nullptr ? text : "",
                                                          static_cast<size_t>(sqlite3_column_bytes(st, c)));
                  },
                  [st](int c) { return sqlite3_column_double(st, c); }};
    int rc = SQLITE_DONE;
    rows = 0;
    WriteAnswer(out, media_, [&](const std::function<void(const Row&)>& each) {
      while ((rc = sqlite3_step(st)) == SQLITE_ROW && rows < kLimit) {
        each(row);
        ++rows;
      }
      if (rc == SQLITE_ROW) ++rows;  // one past the most: read again in order
    });
    sqlite3_reset(st);
    return rc == SQLITE_DONE || rc == SQLITE_ROW;
  }

  server::Database db_;
  sqlite3_stmt* st_ = nullptr;
  sqlite3_stmt* unordered_ = nullptr;
  std::string media_;
  bool oneBox_ = false;
};

class PostgresBare final : public BareQuery {
 public:
  PostgresBare(const std::string& url, std::string media) : media_(std::move(media)) {
    pg_ = PQconnectdb(url.c_str());
    if (PQstatus(pg_) != CONNECTION_OK) return;
    PGresult* prepared = PQprepare(pg_, "around", Dollars(AroundSql(true)).c_str(), 0, nullptr);
    ready_ = PQresultStatus(prepared) == PGRES_COMMAND_OK;
    if (!ready_) std::fprintf(stderr, "cannot prepare the query: %s\n", PQerrorMessage(pg_));
    PQclear(prepared);
  }
  ~PostgresBare() override { PQfinish(pg_); }
  // The PostgreSQL process that answers this connection.
  pid_t BackendPid() const { return PQbackendPID(pg_); }
  PostgresBare(const PostgresBare&) = delete;
  PostgresBare& operator=(const PostgresBare&) = delete;
  bool Ready() const { return ready_; }

  bool Answer(std::string& out) override {
    // Written as the server writes them: the shortest text that reads back as the same double.
    char values[4][32];
    const double numbers[4] = {kLat, kLng, kRadius, kLimit};
    const char* params[4];
    for (int i = 0; i < 4; ++i) {
      *std::to_chars(values[i], values[i] + sizeof values[i] - 1, numbers[i]).ptr = '\0';
      params[i] = values[i];
    }
    PGresult* result = PQexecPrepared(pg_, "around", 4, params, nullptr, nullptr, 0);
    const bool ok = PQresultStatus(result) == PGRES_TUPLES_OK;
    int r = 0;
    const Row row{[&](int c) {
                    return std::pair<const char*, size_t>(PQgetvalue(result, r, c),
                                                          static_cast<size_t>(PQgetlength(result, r, c)));
                  },
                  [&](int c) { return std::strtod(PQgetvalue(result, r, c), nullptr); }};
    WriteAnswer(out, media_, [&](const std::function<void(const Row&)>& each) {
      for (r = 0; ok && r < PQntuples(result); ++r) each(row);
    });
    PQclear(result);
    return ok;
  }

 private:
  PGconn* pg_ = nullptr;
  std::string media_;
  bool ready_ = false;
};

// What the PHP peer answers where PHP lacks the storage's PDO driver.
constexpr const char* kNoPdoDriver = "no PDO driver";

// The PHP peer: the same statement through PDO, the same answer built as PHP arrays and
// written by json_encode.
std::string PhpScript(bool persistent, const std::string& dsn, const std::string& sql, const std::vector<int>& order,
                      const std::string& media, bool postgres) {
  std::string orderText;
  for (int n : order) orderText += (orderText.empty() ? "" : ", ") + std::to_string(n);
  auto quoted = [](const std::string& text) {
    std::string out = "'";
    for (char c : text) {
      if (c == '\'' || c == '\\') out += '\\';
      out += c;
    }
    return out + "'";
  };
  std::string php = "<?php\n";
  php += "const PERSISTENT = " + std::string(persistent ? "true" : "false") + ";\n";
  php += "const DSN = " + quoted(dsn) + ";\nconst SQL = " + quoted(sql) + ";\nconst ORDER = [" + orderText +
         "];\nconst MEDIA = " + quoted(media) + ";\nconst TOKEN = " + quoted(server::kDefaultToken) + ";\n";
  php += "const POSTGRES = " + std::string(postgres ? "true" : "false") +
         ";\nconst NO_DRIVER = " + quoted(kNoPdoDriver) + ";\n";
  php += R"php(
if (!in_array(POSTGRES ? 'pgsql' : 'sqlite', PDO::getAvailableDrivers(), true)) {
  http_response_code(501);
  echo NO_DRIVER;
  exit;
}
header('Content-Type: application/json; charset=utf-8');
function refuse($message) {
  echo json_encode(['message' => $message, 'status_code' => '0'], JSON_UNESCAPED_SLASHES | JSON_UNESCAPED_UNICODE);
  exit;
}
if (!hash_equals(TOKEN, (string)($_POST['token'] ?? ''))) refuse('Invalid token');
$lng = filter_var($_POST['lattitude'] ?? '', FILTER_VALIDATE_FLOAT);
$lat = filter_var($_POST['longitude'] ?? '', FILTER_VALIDATE_FLOAT);
$radius = filter_var($_POST['radius'] ?? '', FILTER_VALIDATE_FLOAT);
if ($lat === false || $lng === false || $lat < -90 || $lat > 90 || $lng < -180 || $lng > 180)
  refuse('Your position is not known yet');
if ($radius === false || $radius <= 0) refuse('Please give a radius in metres');
$radius = min($radius, 50000.0);
if (strtoupper(trim($_POST['collectable_Type'] ?? '')) !== 'QR') refuse('Unknown collectable type, expected QR or AR');

function wm_distance($lat1, $lng1, $lat2, $lng2) {
  $k = M_PI / 180;
  $p1 = $lat1 * $k;
  $p2 = $lat2 * $k;
  $dp = ($lat2 - $lat1) * $k;
  $dl = ($lng2 - $lng1) * $k;
  $a = sin($dp / 2) * sin($dp / 2) + cos($p1) * cos($p2) * sin($dl / 2) * sin($dl / 2);
  return 2.0 * 6371008.8 * asin(min(1.0, sqrt($a)));
}
function picture($file) { return $file === null || $file === '' ? '' : MEDIA . $file; }
function coordinate($value) {
  $text = rtrim(rtrim(number_format((float)$value, 7, '.', ''), '0'), '.');
  return $text === '-0' ? '0' : $text;
}

$pdo = new PDO(DSN, null, null, [PDO::ATTR_PERSISTENT => PERSISTENT, PDO::ATTR_ERRMODE => PDO::ERRMODE_EXCEPTION]);
if (!POSTGRES) $pdo->sqliteCreateFunction('wm_distance', 'wm_distance', 4, PDO::SQLITE_DETERMINISTIC);
$angular = $radius / 6371008.8 * 1.001 + 1e-6;
$dLat = rad2deg($angular);
$dLng = rad2deg(asin(min(1.0, sin($angular) / cos(deg2rad($lat)))));
$values = [1 => $lat, 2 => $lng, 3 => $radius, 4 => 500, 5 => $lat - $dLat, 6 => $lat + $dLat, 7 => $lng - $dLng,
           8 => $lng + $dLng];
$st = $pdo->prepare(SQL);
$st->execute(array_map(fn($n) => $values[$n], ORDER));
$data = [];
while ($r = $st->fetch(PDO::FETCH_NUM)) {
  $data[] = [
    'address' => (string)$r[6], 'ar' => picture($r[16]),
    'category' => ['category_dark_image' => picture($r[14]), 'category_light_image' => picture($r[15]),
                   'category_name' => (string)$r[13]],
    'created_at' => (string)$r[11], 'dark_image' => picture($r[2]), 'description' => (string)$r[7],
    'id' => (string)$r[0], 'lattitude' => coordinate($r[4]), 'light_image' => picture($r[3]),
    'longitude' => coordinate($r[5]), 'name' => (string)$r[1], 'place_type' => (string)$r[10], 'qr' => '',
    'reward_point' => (string)$r[8], 'status' => (string)$r[9], 'updated_at' => (string)$r[12]];
}
echo json_encode(['data' => $data, 'message' => count($data) . ' QR places around you', 'status_code' => '1'],
                 JSON_UNESCAPED_SLASHES | JSON_UNESCAPED_UNICODE);
)php";
  return php;
}

// PDO's DSN for a PostgreSQL URL: its keywords and values, separated by semicolons.
std::string PdoDsn(const std::string& url) {
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(url.c_str(), &error);
  if (options == nullptr) {
    PQfreemem(error);
    return {};
  }
  std::string dsn = "pgsql:";
  for (const PQconninfoOption* o = options; o->keyword != nullptr; ++o) {
    if (o->val == nullptr || *o->val == '\0') continue;
    dsn += std::string(o->keyword) + "=" + o->val + ";";
  }
  PQconninfoFree(options);
  return dsn;
}

// This thread, and what it starts from now on, on these CPUs only (all of them when empty).
void RunOn(const std::vector<int>& cpus, const std::vector<int>& all) {
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int cpu : cpus.empty() ? all : cpus) CPU_SET(cpu, &set);
  ::sched_setaffinity(0, sizeof set, &set);
}

// The best of the turns: a shared machine's busy spells only ever slow a turn down, so the
// least disturbed one is the closest to what the contender can do. NaN when any turn failed:
// a turn that ended in errors makes the whole figure void.
double Best(const std::vector<double>& v, bool highest) {
  if (v.empty()) return NAN;
  double best = v.front();
  for (double x : v) {
    if (std::isnan(x)) return NAN;
    best = highest ? std::max(best, x) : std::min(best, x);
  }
  return best;
}

// What one contender reached in a turn: requests a second and CPU microseconds per request.
struct Turn {
  double rate = NAN;
  double cpuMicros = NAN;
};

struct Contender {
  std::string name;
  std::function<Turn(int seconds)> turn;
  std::vector<Turn> turns;
  double Rate() const {
    std::vector<double> v;
    for (const Turn& t : turns) v.push_back(t.rate);
    return Best(v, true);
  }
  double CpuMicros() const {
    std::vector<double> v;
    for (const Turn& t : turns) v.push_back(t.cpuMicros);
    return Best(v, false);
  }
};

struct Setup {
  std::string wrk;
  int wrkThreads = 4;
  std::vector<int> serverCpus;  // empty: shared with wrk
  std::vector<int> clientCpus;  // wrk's and this program's own threads
  std::vector<int> all;
  int cpus = 4;
  std::string note;
};

// A wrk contender at `url`, its cost read from `cpu` (cumulative CPU seconds of what serves it).
Contender WrkContender(const Setup& setup, std::string name, const std::string& url, const std::string& script,
                       std::function<double()> cpu) {
  Contender c;
  c.name = std::move(name);
  c.turn = [&setup, url, script, cpu = std::move(cpu)](int seconds) {
    std::vector<std::string> args = {"-t" + std::to_string(setup.wrkThreads), "-c64",
                                     "-d" + std::to_string(seconds) + "s",
                                     // A request queued behind PHP's workers is slow, not failed.
                                     "--timeout", "30s"};
    if (!script.empty()) args.insert(args.end(), {"-s", script});
    args.push_back(url);
    const double before = cpu();
    const bench::WrkRun run = bench::RunWrk(setup.wrk, args);
    const double used = cpu() - before;
    Turn t;
    if (run.errors == 0 && run.requests > 0) {  // a rate made of errors is no figure
      t.rate = run.rate;
      t.cpuMicros = used * 1e6 / static_cast<double>(run.requests);
    }
    return t;
  };
  return c;
}

// The bare query, back to back on one of the server's CPUs for the turn's length. Its cost is
// this thread's CPU time and what `elsewhere` counts (the database's processes).
Contender BareContender(const Setup& setup, std::string name, BareQuery& bare, std::function<double()> elsewhere) {
  Contender c;
  c.name = std::move(name);
  c.turn = [&setup, &bare, elsewhere = std::move(elsewhere)](int seconds) {
    Turn t;
    std::thread worker([&] {
      if (!setup.serverCpus.empty()) RunOn({setup.serverCpus.front()}, setup.all);
      std::string out;
      long n = 0;
      bool ok = true;
      const double cpuStart = bench::ThreadCpuSeconds() + elsewhere();
      const auto start = Clock::now();
      const auto end = start + std::chrono::seconds(seconds);
      while (ok && Clock::now() < end) {
        for (int i = 0; i < 100 && ok; ++i, ++n) ok = bare.Answer(out);
      }
      const double wall = std::chrono::duration<double>(Clock::now() - start).count();
      const double cpu = bench::ThreadCpuSeconds() + elsewhere() - cpuStart;
      if (ok && n > 0) {
        t.rate = static_cast<double>(n) / wall;
        t.cpuMicros = cpu * 1e6 / static_cast<double>(n);
      }
    });
    worker.join();
    return t;
  };
  return c;
}

// The body of a POST, the status before it when that is not 200, or nothing when it failed.
std::optional<std::string> Post(int port, const std::string& path) {
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(30);
  auto res = client.Post(path, kAroundBody, "application/x-www-form-urlencoded");
  if (!res) return std::nullopt;
  if (res->status != 200) return "HTTP " + std::to_string(res->status) + ": " + res->body;
  return res->body;
}

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool Same(const char* what, const std::optional<std::string>& got, const std::string& expected) {
  if (got && *got == expected) return true;
  std::fprintf(stderr, "%s does not answer the server's bytes:\n  server: %s\n  %s: %s\n", what,
               expected.substr(0, 400).c_str(), what, got ? got->substr(0, 400).c_str() : "(no answer)");
  return false;
}

// nginx with the fixed answer at /fixed, its small answer at /ping, and the PHP scripts of
// `www`/php behind php-fpm. The answer is written into the configuration, as the text of a
// return: a file from nginx's root answers GET alone, and turning a POST into a GET of it
// (error_page 405) costs nginx twice the time. Every "$" goes through a variable that holds
// one, since a return's text names variables with it. nginx reads its configuration in 4 KB
// pieces, so an answer that does not fit in one is served from a file all the same, and the
// run says so.
std::unique_ptr<bench::Nginx> StartNginx(const std::string& binary, const fs::path& dir, const Setup& setup,
                                         const bench::PhpFpm* php, const fs::path& www, const std::string& answer) {
  constexpr size_t kMostConfigText = 3500;
  std::string text;
  for (const char c : answer) {
    if (c == '\\' || c == '\'') text += '\\';
    if (c == '$')
      text += "${dollar}";
    else
      text += c;
  }
  std::string fixed = "return 200 '" + text + "';";
  if (text.size() > kMostConfigText) {
    std::printf("the answer is too long for nginx's configuration: served from a file, a POST turned into a GET\n");
    std::ofstream(www / "fixed", std::ios::binary) << answer;
    fixed = "error_page 405 =200 $uri;";
  }
  return std::make_unique<bench::Nginx>(binary, dir, setup.cpus, setup.serverCpus, [&](std::ostream& out, int port) {
    out << "  geo $dollar { default \"$\"; }\n";
    if (php != nullptr) out << "  upstream php { server unix:" << php->Socket().string() << "; keepalive 64; }\n";
    out << "  server {\n    listen 127.0.0.1:" << port << ";\n    root " << www.string() << ";\n"
        << "    location = /ping { default_type text/html; return 200 '<html><body>ok</body></html>'; }\n"
        << "    location = /fixed { default_type \"application/json; charset=utf-8\"; " << fixed << " }\n";
    if (php != nullptr) {
      out << "    location /php/ {\n      fastcgi_pass php;\n      fastcgi_keep_conn on;\n"
          << "      fastcgi_param SCRIPT_FILENAME $document_root$uri;\n"
          << "      fastcgi_param REQUEST_METHOD $request_method;\n      fastcgi_param CONTENT_TYPE $content_type;\n"
          << "      fastcgi_param CONTENT_LENGTH $content_length;\n      fastcgi_param QUERY_STRING $query_string;\n"
          << "      fastcgi_param REQUEST_URI $request_uri;\n      fastcgi_param SERVER_PROTOCOL $server_protocol;\n"
          << "    }\n";
    }
    out << "  }\n";
  });
}

// Everything one storage needs: the server on it, the anchors' files, the contenders.
struct Storage {
  std::string label;     // "" for SQLite, " on PostgreSQL"
  std::string key;       // file names: "sqlite", "postgres"
  std::string location;  // file path or URL
  bool postgres = false;
};

// Measures one storage; false when an answer did not match or something would not start.
bool MeasureStorage(const Setup& setup, const Storage& storage, const fs::path& dir, const std::string& nginxBinary,
                    bench::PhpFpm* php, int turns, int seconds) {
  // The storage is the one this run measures; the pictures go in the fixture's own folder.
  testsupport::DemoServer app("wm-bench-nginx-" + storage.key);
  server::ServerOptions& options = app.options;
  // Workers that wait on PostgreSQL's answers need company to keep the CPUs busy.
  options.threads = storage.postgres ? 8 * setup.cpus : setup.cpus;
  options.dbConnections = options.threads;
  options.dbPath = storage.location;
  options.maxConnectionsPerAddress = 256;
  RunOn(setup.serverCpus, setup.all);  // the server's threads keep the CPUs of the thread that starts them
  const platform::Result<void> started = app.Start();
  RunOn(setup.clientCpus, setup.all);
  if (!started) {
    std::fprintf(stderr, "cannot start the server%s: %s\n", storage.label.c_str(), started.error().c_str());
    return false;
  }
  const std::string local = "http://127.0.0.1:";
  const std::string media = local + std::to_string(app.Port()) + std::string(server::MediaStore::kUrlPath);

  // One real answer first: every anchor must give these bytes.
  const auto answer = Post(app.Port(), "/api/getplacebyname.php");
  if (!answer || answer->find(R"("status_code":"1")") == std::string::npos) {
    std::fprintf(stderr, "the server's check-around%s failed: %s\n", storage.label.c_str(),
                 answer ? answer->c_str() : "(no answer)");
    return false;
  }
  std::printf("the check-around%s answers %zu bytes\n", storage.label.c_str(), answer->size());
  const fs::path www = dir / "www";
  fs::create_directories(www / "php");
  const fs::path nginxDir = dir / ("nginx-" + storage.key);
  const auto nginxStarted = StartNginx(nginxBinary, nginxDir, setup, php, www, *answer);
  if (!nginxStarted->Ready()) {
    std::fprintf(stderr, "nginx did not start:\n%s\n", ReadFile(bench::Nginx::ErrorLog(nginxDir)).c_str());
    return false;
  }
  const bench::Nginx& nginx = *nginxStarted;
  const std::string fixedPath = "/fixed";
  if (!Same("nginx's fixed answer", Post(nginx.Port(), fixedPath), *answer)) return false;

  std::unique_ptr<BareQuery> bare;
  // PostgreSQL's work for a request is part of its cost: its processes go onto the same CPUs
  // (those it starts later too), and their CPU time counts for each contender that uses it.
  std::function<double()> database = [] { return 0.0; };
  if (storage.postgres) {
    auto pg = std::make_unique<PostgresBare>(storage.location, media);
    if (!pg->Ready()) return false;
    pid_t postmaster = 0;
    bench::ProcessCpuSeconds(pg->BackendPid(), &postmaster);
    bench::PinProcessTree(postmaster, setup.serverCpus);
    database = [postmaster] { return bench::ProcessTreeCpuSeconds(postmaster); };
    bare = std::move(pg);
  } else {
    auto lite = std::make_unique<SqliteBare>(storage.location, media);
    if (!lite->Ready()) {
      std::fprintf(stderr, "cannot prepare the bare query\n");
      return false;
    }
    bare = std::move(lite);
  }
  std::string bareAnswer;
  if (!bare->Answer(bareAnswer) || !Same("the bare query", bareAnswer, *answer)) return false;

  const fs::path lua = dir / "checkaround.lua";
  std::ofstream(lua) << "wrk.method = \"POST\"\nwrk.headers[\"Content-Type\"] = "
                        "\"application/x-www-form-urlencoded\"\nwrk.body = \""
                     << kAroundBody << "\"\n";
  const pid_t nginxPid = bench::ReadPidFile(bench::Nginx::PidFile(nginxDir));
  const auto nginxCpu = [nginxPid] { return bench::ProcessTreeCpuSeconds(nginxPid); };

  std::vector<Contender> contenders;
  contenders.push_back(WrkContender(setup, "nginx, a fixed answer of the same bytes",
                                    local + std::to_string(nginx.Port()) + fixedPath, lua.string(), nginxCpu));
  contenders.push_back(BareContender(setup, "the same query and JSON text, in process, one core", *bare, database));
  contenders.push_back(WrkContender(setup, "Waymark", local + std::to_string(app.Port()) + "/api/getplacebyname.php",
                                    lua.string(), [database] { return bench::SelfCpuSeconds() + database(); }));
  const size_t kNginx = 0, kBare = 1, kWaymark = 2;
  std::vector<size_t> phpIndex;
  std::string phpSkipped = "php-fpm not installed (Debian: php-fpm, php-sqlite3, php-pgsql)";
  if (php != nullptr) {
    const pid_t phpPid = bench::ReadPidFile(php->PidFile());
    const std::string dsn = storage.postgres ? PdoDsn(storage.location) : "sqlite:" + storage.location;
    std::vector<int> order;
    const std::string sql = Positional(AroundSql(storage.postgres), storage.postgres, order);
    for (const bool persistent : {true, false}) {
      const std::string file = storage.key + (persistent ? "-persistent.php" : "-per-request.php");
      std::ofstream(www / "php" / file) << PhpScript(persistent, dsn, sql, order, media, storage.postgres);
      const auto got = Post(nginx.Port(), "/php/" + file);
      if (got && *got == std::string("HTTP 501: ") + kNoPdoDriver) {
        phpSkipped = std::string("PHP has no PDO driver for ") + (storage.postgres ? "PostgreSQL" : "SQLite") +
                     " (Debian: " + (storage.postgres ? "php-pgsql" : "php-sqlite3") + ")";
        std::printf("skipped: the PHP-FPM anchors%s, %s\n", storage.label.c_str(), phpSkipped.c_str());
        break;
      }
      if (!Same(("PHP-FPM (" + file + ")").c_str(), got, *answer)) {
        std::fprintf(stderr, "nginx's log:\n%s\nphp-fpm's log:\n%s\n",
                     ReadFile(bench::Nginx::ErrorLog(nginxDir)).c_str(), ReadFile(dir / "php" / "php-fpm.log").c_str());
        return false;
      }
      phpIndex.push_back(contenders.size());
      contenders.push_back(WrkContender(
          setup,
          std::string("nginx + PHP-FPM, the same query, ") + (persistent ? "persistent PDO" : "PDO opened per request"),
          local + std::to_string(nginx.Port()) + "/php/" + file, lua.string(),
          [nginxCpu, phpPid, database] { return nginxCpu() + bench::ProcessTreeCpuSeconds(phpPid) + database(); }));
    }
  }
  size_t kPing = 0, kNginxPing = 0;
  if (!storage.postgres) {
    kNginxPing = contenders.size();
    contenders.push_back(WrkContender(setup, "nginx, a fixed small answer (/ping)",
                                      local + std::to_string(nginx.Port()) + "/ping", "", nginxCpu));
    kPing = contenders.size();
    contenders.push_back(
        WrkContender(setup, "Waymark /ping", local + std::to_string(app.Port()) + "/ping", "", bench::SelfCpuSeconds));
  }

  // Alternating turns, so that a slow spell of a shared machine falls on every contender.
  for (int t = 0; t < turns; ++t) {
    for (Contender& c : contenders) {
      std::printf("-- turn %d: %s%s\n", t + 1, c.name.c_str(), storage.label.c_str());
      std::fflush(stdout);
      c.turns.push_back(c.turn(seconds));
    }
  }
  app.Stop();

  const double nginxMicros = contenders[kNginx].CpuMicros();
  const double bareMicros = contenders[kBare].CpuMicros();
  const double limitMicros = nginxMicros + bareMicros;
  const double limit = setup.cpus * 1e6 / limitMicros;
  std::printf("\ncheck-around%s, %s, best of %d turns of %d s:\n", storage.label.c_str(), setup.note.c_str(), turns,
              seconds);
  if (storage.postgres) std::printf("  (PostgreSQL's processes on the same CPUs, their CPU time counted)\n");
  // The best turn is the figure; the range of the turns shows how loaded the machine was.
  std::printf("  %-58s %12s %19s %14s %17s\n", "contender", "req/s", "turns", "CPU us/req", "turns");
  for (const Contender& c : contenders) {
    double rateLow = NAN, rateHigh = NAN, cpuLow = NAN, cpuHigh = NAN;
    for (const Turn& t : c.turns) {
      rateLow = std::isnan(rateLow) ? t.rate : std::min(rateLow, t.rate);
      rateHigh = std::isnan(rateHigh) ? t.rate : std::max(rateHigh, t.rate);
      cpuLow = std::isnan(cpuLow) ? t.cpuMicros : std::min(cpuLow, t.cpuMicros);
      cpuHigh = std::isnan(cpuHigh) ? t.cpuMicros : std::max(cpuHigh, t.cpuMicros);
    }
    std::printf("  %-58s %12.0f %9.0f-%-9.0f %14.2f %8.2f-%-8.2f\n", c.name.c_str(), c.Rate(), rateLow, rateHigh,
                c.CpuMicros(), cpuLow, cpuHigh);
  }
  std::printf("  %-58s %12.0f %19s %14.2f\n",
              ("limit: " + std::to_string(setup.cpus) + " CPUs / (nginx + bare query)").c_str(), limit, "",
              limitMicros);

  const std::string on = storage.label + " (" + setup.note + ")";
  const double waymark = contenders[kWaymark].Rate();
  bench::Report({"check-around" + on, waymark, "limit: CPUs / (nginx fixed answer + bare query)", limit, "requests/s",
                 bench::Better::Higher, bench::GoalOn::Ratio, 0.75});
  bench::Report({"check-around CPU per request" + on, contenders[kWaymark].CpuMicros(),
                 "nginx fixed answer + bare query", limitMicros, "us", bench::Better::Lower,
                 // PostgreSQL's own work alone is several times SQLite's: the budget is SQLite's.
                 storage.postgres ? bench::GoalOn::None : bench::GoalOn::Value, 19.5});
  bench::Report({"bare check-around query in process, one core" + storage.label, bareMicros, "", 0, "us",
                 bench::Better::Lower, bench::GoalOn::None, 0});
  bench::Report({"nginx fixed check-around answer, CPU per request" + storage.label, nginxMicros, "", 0, "us",
                 bench::Better::Lower, bench::GoalOn::None, 0});
  const char* phpKinds[] = {"persistent PDO", "PDO per request"};
  for (int i = 0; i < 2; ++i) {
    const bench::Figure figure{"check-around vs nginx + PHP-FPM, " + std::string(phpKinds[i]) + on,
                               waymark,
                               "nginx + PHP-FPM, " + std::string(phpKinds[i]),
                               phpIndex.empty() ? 0 : contenders[phpIndex[static_cast<size_t>(i)]].Rate(),
                               "requests/s",
                               bench::Better::Higher,
                               bench::GoalOn::Ratio,
                               30};
    if (phpIndex.empty())
      bench::ReportSkipped(figure, phpSkipped);
    else
      bench::Report(figure);
  }
  if (!storage.postgres) {
    bench::Report({"server /ping" + on, contenders[kPing].Rate(), "nginx fixed small answer",
                   contenders[kNginxPing].Rate(), "requests/s", bench::Better::Higher, bench::GoalOn::Ratio, 0.8});
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int cpus = argc > 1 ? std::atoi(argv[1]) : 4;
  const int seconds = argc > 2 ? std::atoi(argv[2]) : bench::Smoke() ? 1 : 5;
  const int turns = argc > 3 ? std::atoi(argv[3]) : bench::Smoke() ? 1 : 5;
  const auto wrk = testsupport::Which("wrk");
  const auto nginxBinary = testsupport::Which("nginx");
  const auto phpBinary = bench::PhpFpmBinary();
  const fs::path dir = fs::temp_directory_path() / ("wm-bench-nginx-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // Declared before the processes, so it goes after they have stopped, whichever way main ends.
  struct RemoveOnExit {
    fs::path dir;
    ~RemoveOnExit() {
      std::error_code ec;
      fs::remove_all(dir, ec);
    }
  } removeOnExit{dir};

  Setup setup;
  setup.cpus = cpus;
  cpu_set_t mine;
  CPU_ZERO(&mine);
  if (::sched_getaffinity(0, sizeof mine, &mine) == 0) {
    for (int c = 0; c < CPU_SETSIZE; ++c)
      if (CPU_ISSET(c, &mine)) setup.all.push_back(c);
  }
  // The last CPUs for the server and every anchor in turn, the rest for wrk and this thread.
  if (static_cast<int>(setup.all.size()) >= cpus + 2) {
    setup.serverCpus.assign(setup.all.end() - cpus, setup.all.end());
    setup.clientCpus.assign(setup.all.begin(), setup.all.end() - cpus);
    setup.note = std::to_string(cpus) + " CPUs pinned, wrk on others";
  } else {
    // Too few CPUs to keep wrk apart: everything shares them, which the figures' names say.
    setup.cpus = static_cast<int>(setup.all.size());
    setup.note = std::to_string(setup.cpus) + " CPUs shared with wrk";
  }
  setup.wrkThreads = std::clamp(static_cast<int>(setup.clientCpus.size()), 2, 8);
  RunOn(setup.clientCpus, setup.all);

  if (!wrk || !nginxBinary) {
    const std::string why = std::string(!wrk ? "wrk" : "nginx") + " not installed (Debian: wrk, nginx-light)";
    bench::ReportSkipped({"check-around (" + setup.note + ")", NAN, "limit", 0, "requests/s", bench::Better::Higher,
                          bench::GoalOn::Ratio, 0.75},
                         why);
    bench::ReportSkipped({"server /ping (" + setup.note + ")", NAN, "nginx fixed small answer", 0, "requests/s",
                          bench::Better::Higher, bench::GoalOn::Ratio, 0.8},
                         why);
    return 0;
  }
  setup.wrk = *wrk;

  std::unique_ptr<bench::PhpFpm> php;
  if (phpBinary) {
    php = std::make_unique<bench::PhpFpm>(*phpBinary, dir / "php", 2 * setup.cpus, setup.serverCpus);
  } else {
    std::printf("skipped: the PHP-FPM anchors, php-fpm is not installed (Debian: php-fpm, php-sqlite3, php-pgsql)\n");
  }
  if (php) {
    // The pool is up once its socket is there.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!fs::exists(php->Socket()) && php->Running() && Clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!fs::exists(php->Socket())) {
      std::fprintf(stderr, "php-fpm did not start; see %s\n", (dir / "php" / "php-fpm.log").c_str());
      return 1;
    }
  }

  bool ok = MeasureStorage(setup, {"", "sqlite", (dir / "bench.db").string(), false}, dir, *nginxBinary, php.get(),
                           turns, seconds);
  if (server::testing::TestStorage::PostgresUrl().empty()) {
    std::printf("skipped: the check-around on PostgreSQL, WAYMARK_TEST_POSTGRES is not set (scripts/with-postgres)\n");
  } else {
    server::testing::TestStorage schema;
    const platform::Result<std::string> created = schema.CreatePostgresSchema();
    if (!created) {
      std::fprintf(stderr, "cannot create a schema: %s\n", created.error().c_str());
      return 1;
    }
    ok = MeasureStorage(setup, {" on PostgreSQL", "postgres", *created, true}, dir, *nginxBinary, php.get(), turns,
                        seconds) &&
         ok;
  }
  return ok ? 0 : 1;
}

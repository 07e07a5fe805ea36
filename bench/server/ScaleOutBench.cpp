// Several waymark-server processes as one backend: the built binary on one PostgreSQL (from
// scripts/with-postgres) and one --data folder, behind nginx as the reverse proxy, with wrk
// as 200 phones doing the app's mix (check-arounds for the map and the camera view, a search,
// a check-in). One process behind nginx is the anchor for two, measured in turns with them.
// Each process gets CPUs of its own where the machine has them to spare, one by default: then
// the servers are the part that runs out, the second stands for a second host, and
// PostgreSQL, nginx and wrk share the rest. 0 CPUs lets both run anywhere.
//   wm_bench_server_scaleout [phones] [seconds] [cpus-per-server]
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "bench/server/PhoneCrowd.h"
#include "bench/support/Figures.h"
#include "bench/support/Nginx.h"
#include "bench/support/Wrk.h"
#include "server/accounts/Crypto.h"
#include "server/core/ServerOptions.h"
#include "server/core/WaymarkServer.h"
#include "server/storage/Database.h"
#include "tests/server/TestStorage.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LoopbackPort.h"

namespace {

namespace fs = std::filesystem;

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The phones' requests as a wrk script: each request is the next step of one phone's cycle
// at a random place, with a random one of the phones' accounts. An answer counts as bad
// unless it is a success or one of the check-in's refusals that jumping across the country
// earns (see ServerLoadBench). wrk pairs no answer with its request, so the check is the same
// for every endpoint.
void WriteScript(const fs::path& file, const std::vector<std::string>& users, const std::vector<bench::Spot>& places,
                 const std::vector<bench::Spot>& collectibles) {
  std::ofstream lua(file);
  lua << "local token = " << Quoted(server::kDefaultToken) << "\nlocal users = {";
  for (const std::string& u : users) lua << Quoted(u) << ",";
  lua << "}\nlocal places = {";
  char buffer[160];
  for (const bench::Spot& p : places) {
    std::snprintf(buffer, sizeof buffer, "{%lld,\"%.5f\",\"%.5f\",", static_cast<long long>(p.id), p.lat, p.lng);
    lua << buffer << Quoted(p.qr) << "},";
  }
  lua << "}\nlocal collectibles = {";
  for (const bench::Spot& k : collectibles) {
    std::snprintf(buffer, sizeof buffer, "{%lld,\"%.5f\",\"%.5f\",\"\"},", static_cast<long long>(k.id), k.lat, k.lng);
    lua << buffer;
  }
  lua << "}\nlocal searches = {\"Temple\", \"Pyramid\", \"Museum\", \"Mosque\", \"Khan\", \"Tower\", \"Citadel\"}\n";
  lua << R"LUA(
local threads = {}
local count = 0
function setup(thread)
  count = count + 1
  thread:set("seed", count)
  table.insert(threads, thread)
end
function init(args)
  math.randomseed(seed * 7919 + 1)
  step = 0
  bad = 0
  firstbad = ""
end
local function encode(text)
  return (tostring(text):gsub("[^%w%-%._~]", function(c) return string.format("%%%02X", string.byte(c)) end))
end
local function form(fields)
  local parts = {}
  for i = 1, #fields, 2 do parts[#parts + 1] = encode(fields[i]) .. "=" .. encode(fields[i + 1]) end
  return table.concat(parts, "&")
end
local headers = {["Content-Type"] = "application/x-www-form-urlencoded"}
function request()
  step = step + 1
  local user = users[math.random(#users)]
  local place = places[math.random(#places)]
  local kind = step % 4
  local body
  if kind == 1 or kind == 2 then
    -- the app sends the longitude in "lattitude"
    body = form({"user_id", user, "token", token, "sortby", "collectable", "lattitude", place[3],
                 "longitude", place[2], "radius", "100", "collectable_Type", kind == 1 and "QR" or "AR"})
    return wrk.format("POST", "/api/getplacebyname.php", headers, body)
  elseif kind == 3 then
    body = form({"user_id", user, "token", token, "sortby", "category", "name", searches[math.random(#searches)]})
    return wrk.format("POST", "/api/getplacebyname.php", headers, body)
  end
  local collectible = math.random(3) == 3
  local target = collectible and collectibles[math.random(#collectibles)] or place
  body = form({"token", token, "qr", collectible and "" or target[4], "user_id", user,
               "place_id", collectible and tostring(target[1]) or "", "lattitude", target[2], "longitude", target[3],
               "radius", "100", "google_place_id", "", "current_date", "2030-01-01", "current_time", "10:00:00"})
  return wrk.format("POST", "/api/checkin.php", headers, body)
end
function response(status, headers, body)
  if status ~= 200 then  -- wrk counts those itself
    if firstbad == "" then firstbad = "HTTP " .. status .. ": " .. body:sub(1, 200) end
    return
  end
  if body:find('"status_code":"1"', 1, true) or body:find("already", 1, true) or
     body:find("nobody travels that fast", 1, true) then return end
  bad = bad + 1
  if firstbad == "" then firstbad = body:sub(1, 200) end
end
function done(summary, latency, requests)
  local total, first = 0, ""
  for _, thread in ipairs(threads) do
    total = total + thread:get("bad")
    if first == "" then first = thread:get("firstbad") end
  end
  io.write(string.format("bad answers: %d\n", total))
  if first ~= "" then io.write("first bad answer: " .. first .. "\n") end
end
)LUA";
}

// nginx in front of `ports`, one upstream with keepalive connections to each server. Behind a
// proxy every request comes from the proxy's address, and the server's binary keeps its limit
// of connections per address (the binary has no flag for it); nginx therefore opens its
// upstream connections from a hundred loopback addresses, 127.1.X.Y by the last two digits
// of the client's port, so none comes near that limit.
// nginx in front of the servers on `ports`.
std::unique_ptr<bench::Nginx> Proxy(const std::string& binary, const fs::path& dir, int workers,
                                    const std::vector<int>& ports) {
  return std::make_unique<bench::Nginx>(binary, dir, workers, std::vector<int>{}, [&](std::ostream& out, int port) {
    out << "  map $remote_port $wm_source {\n    ~(\\d)(\\d)$ 127.1.$1.$2;\n    default 127.0.0.1;\n  }\n"
        << "  upstream waymark {\n";
    for (int server : ports) out << "    server 127.0.0.1:" << server << ";\n";
    // The servers close a connection idle for their keep-alive time: nginx lets its idle ones
    // go well before, else it may send a request down one as the server closes it (a 502).
    out << "    keepalive 256;\n    keepalive_requests 1000000;\n    keepalive_timeout "
        << server::WaymarkServer::kKeepAliveSeconds * 500 << "ms;\n  }\n"
        << "  server {\n    listen 127.0.0.1:" << port
        << ";\n    location / {\n      proxy_pass http://waymark;\n      proxy_http_version 1.1;\n"
        << "      proxy_set_header Connection \"\";\n      proxy_bind $wm_source;\n    }\n  }\n";
  });
}

struct Load {
  double rate = NAN;
  long errors = 0;
};

Load Measure(const std::string& wrk, int port, int phones, int seconds, const fs::path& script) {
  const bench::WrkRun run =
      bench::RunWrk(wrk, {"-t4", "-c" + std::to_string(phones), "-d" + std::to_string(seconds) + "s", "--timeout",
                          "10s", "-s", script.string(), "http://127.0.0.1:" + std::to_string(port) + "/"});
  Load load{run.rate, run.errors};
  const size_t at = run.output.find("bad answers: ");
  if (at == std::string::npos) {
    load.errors += 1;  // the script's summary is missing: the run is not to be trusted
  } else {
    load.errors += std::atol(run.output.c_str() + at + 13);
  }
  return load;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? NAN : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int phones = argc > 1 ? std::atoi(argv[1]) : 200;
  const int seconds = argc > 2 ? std::atoi(argv[2]) : bench::Smoke() ? 1 : 5;
  const int cpusPerServer = argc > 3 ? std::atoi(argv[3]) : 1;
  const std::string load = " (" + std::to_string(phones) + " phones, PostgreSQL, nginx)";
  const std::string ratioName = "two servers behind one proxy: requests" + load;
  const std::string errorsName = "two servers behind one proxy: errors" + load;
  auto skip = [&](const std::string& why) {
    std::printf("skipped: %s\n", why.c_str());
    bench::Report({ratioName, NAN, "one server (" + why + ")", 0, "requests/s", bench::Better::Higher,
                   bench::GoalOn::Ratio, 1.7});
    return 0;
  };
  const auto wrk = testsupport::Which("wrk");
  const auto nginx = testsupport::Which("nginx");
  const std::string serverBinary = std::string(WAYMARK_BIN_DIR) + "/waymark-server";
  if (!wrk || !nginx) return skip(std::string(!wrk ? "wrk" : "nginx") + " not installed (Debian: wrk, nginx-light)");
  if (server::testing::TestStorage::PostgresUrl().empty())
    return skip("no PostgreSQL: run under scripts/with-postgres");
  if (::access(serverBinary.c_str(), X_OK) != 0) return skip(serverBinary + " not built");

  server::testing::TestStorage schema;
  const platform::Result<std::string> created = schema.CreatePostgresSchema();
  if (!created) {
    std::fprintf(stderr, "cannot create a schema: %s\n", created.error().c_str());
    return 1;
  }
  const std::string& url = *created;
  const fs::path dir = fs::temp_directory_path() / ("wm-bench-scaleout-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // Declared before the processes, so it goes after they have stopped, whichever way main ends.
  struct RemoveOnExit {
    fs::path dir;
    ~RemoveOnExit() {
      std::error_code ec;
      fs::remove_all(dir, ec);
    }
  } removeOnExit{dir};

  // Each server on CPUs of its own when two of them leave the proxy, wrk and PostgreSQL some.
  std::vector<std::vector<int>> cpus(2);
  cpu_set_t mine;
  CPU_ZERO(&mine);
  std::vector<int> available;
  if (::sched_getaffinity(0, sizeof mine, &mine) == 0) {
    for (int c = 0; c < CPU_SETSIZE; ++c)
      if (CPU_ISSET(c, &mine)) available.push_back(c);
  }
  if (cpusPerServer > 0 && static_cast<int>(available.size()) >= 2 * cpusPerServer + 4) {
    for (int s = 0; s < 2; ++s)
      cpus[s].assign(available.end() - (s + 1) * cpusPerServer, available.end() - s * cpusPerServer);
  }
  // Workers wait on PostgreSQL's answers, so a few per CPU; each holds one connection.
  const int cores = cpus[0].empty() ? static_cast<int>(available.size()) : cpusPerServer;
  const int workers = std::max(8, 8 * cores);
  const std::string setup = cpus[0].empty()      ? "any CPU"
                            : cpusPerServer == 1 ? "1 CPU"
                                                 : std::to_string(cpusPerServer) + " CPUs";
  std::printf("each server: %s, --threads %d --db-connections %d\n", setup.c_str(), workers, workers);

  std::vector<int> ports;
  std::vector<std::unique_ptr<testsupport::ChildProcess>> servers;
  auto startServer = [&](size_t index) {
    const int port = testsupport::FreeLoopbackPort();
    servers.push_back(std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{serverBinary, "--host", "127.0.0.1", "--port", std::to_string(port), "--db", url,
                                 "--data", (dir / "data").string(), "--seed", "demo", "--threads",
                                 std::to_string(workers), "--db-connections", std::to_string(workers)},
        SIGTERM, cpus[index], (dir / ("server" + std::to_string(index) + ".log")).string()));
    if (!bench::WaitForAnswer(*servers.back(), port, "/ping", 60)) {
      std::ifstream log(dir / ("server" + std::to_string(index) + ".log"));
      std::fprintf(stderr, "server %zu did not start:\n%s\n", index,
                   std::string(std::istreambuf_iterator<char>(log), {}).c_str());
      return false;
    }
    ports.push_back(port);
    return true;
  };
  if (!startServer(0)) return 1;

  const auto crowd = bench::MakePhoneCrowd(url, phones);
  if (!crowd) {
    std::fprintf(stderr, "%s\n", crowd.error().c_str());
    return 1;
  }
  const fs::path script = dir / "phones.lua";
  WriteScript(script, crowd->users, crowd->places, crowd->collectibles);

  if (!startServer(1)) return 1;

  // One proxy in front of the first server alone, one in front of both, measured in turns:
  // the machine is shared, and load from elsewhere then falls on both figures alike instead
  // of on whichever ran in a bad minute. Each figure is the median of its rounds.
  const int proxyWorkers = 4;
  const auto alone = Proxy(*nginx, dir / "one-server", proxyWorkers, {ports[0]});
  const auto both = Proxy(*nginx, dir / "two-servers", proxyWorkers, ports);
  for (const bench::Nginx* proxy : {alone.get(), both.get()}) {
    if (!proxy->Ready()) {
      std::fprintf(stderr, "nginx did not start; see the logs under %s\n", dir.c_str());
      return 1;
    }
  }
  // A first short run fills the servers' statement caches and connection pools.
  if (!bench::Smoke()) Measure(*wrk, both->Port(), phones, 2, script);
  const int rounds = bench::Smoke() ? 1 : 3;
  std::vector<double> oneRates;
  std::vector<double> twoRates;
  Load one{0, 0};
  Load two{0, 0};
  for (int round = 0; round < rounds; ++round) {
    for (auto [proxy, rates, total] :
         {std::tuple{alone.get(), &oneRates, &one}, std::tuple{both.get(), &twoRates, &two}}) {
      const Load measured = Measure(*wrk, proxy->Port(), phones, seconds, script);
      std::printf("round %d, %s: %.0f requests/s, %ld errors\n", round + 1,
                  proxy == alone.get() ? "one server" : "two servers", measured.rate, measured.errors);
      rates->push_back(measured.rate);
      total->errors += measured.errors;
    }
  }
  one.rate = Median(oneRates);
  two.rate = Median(twoRates);
  if (one.errors + two.errors > 0) {
    for (const char* name : {"one-server", "two-servers"}) {
      std::ifstream log(bench::Nginx::ErrorLog(dir / name));
      std::printf("nginx's error log (%s):\n%s\n", name, std::string(std::istreambuf_iterator<char>(log), {}).c_str());
    }
  }
  std::printf("one server %.0f requests/s, %ld errors; two servers %.0f requests/s, %ld errors; ratio %.2f\n", one.rate,
              one.errors, two.rate, two.errors, two.rate / one.rate);

  bench::Report({ratioName, two.rate, "one server behind the proxy, each on " + setup, one.rate, "requests/s",
                 bench::Better::Higher, bench::GoalOn::Ratio, 1.7});
  bench::Report({errorsName, static_cast<double>(one.errors + two.errors), "", 0, "", bench::Better::Lower,
                 bench::GoalOn::Value, 0});
  return 0;
}

// Decoding answers into records against a bare parse of the same bodies (nlohmann's, behind
// JsonValue): what the
// field tables add over reading the JSON at all. The bodies are the reference server's own
// answers: the demo login, and a check-around widened to a few hundred entries.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/backend/BackendSettings.h"
#include "app/backend/ResponseRecords.h"
#include "bench/support/Figures.h"
#include "platform/engine/Debug.h"
#include "platform/json/JsonValue.h"
#include "platform/json/JsonWriter.h"
#include "server/core/DemoAccount.h"
#include "tests/support/DemoServer.h"

namespace {

// Starts a demo server once, keeps two of its answers as text, and times two ways of reading each:
// into a typed record, and as a plain JSON parse. Answers() fills the one shared Bodies on its
// first call and returns the same object afterwards, so main calls it before the benchmarks run.
// The benchmarks choose a body through a pointer to member. main then looks their times up by
// registered name and pairs each decode with the parse of the same text.
struct Bodies {
  std::string login;
  std::string around;  // many entries
};

// The lambda runs once, and the server and client are local to it, so both are destroyed before
// any benchmark starts. A step that fails leaves its string empty instead of stopping the program;
// BM_Decode checks for that.
Bodies& Answers() {
  static Bodies bodies = [] {
    Bodies b;
    testsupport::DemoServer app("wm-bench-records");
    if (!app.Start()) return b;
    httplib::Client client("127.0.0.1", app.Port());
    const std::string token = app::BackendSettings::kDefaultToken;
    auto login = client.Post(
        "/api/login.php",
        httplib::Params{{"email", server::kDemoEmail}, {"password", server::kDemoPassword}, {"token", token}});
    if (login) b.login = login->body;
    const auto user = platform::json::JsonDocument::Parse(b.login).value_or(platform::json::JsonDocument());
    // A login without a string id falls back to an empty one, and the second request is sent all
    // the same.
    const std::string id(user["data"][0]["id"].String().value_or(""));
    // Everything within 30 km of Cairo's centre, QR places and collectibles alike.
    auto around = client.Post("/api/getplacebyname.php", httplib::Params{{"user_id", id},
                                                                         {"token", token},
                                                                         {"sortby", "collectable"},
                                                                         {"lattitude", "31.23369"},
                                                                         {"longitude", "30.04784"},
                                                                         {"radius", "30000"},
                                                                         {"collectable_Type", "QR"}});
    if (around) {
      // Repeated until it has a few hundred entries, the size of a busy city's answer.
      const auto json = platform::json::JsonDocument::Parse(around->body).value_or(platform::json::JsonDocument());
      const platform::json::JsonValue entries = json["data"];
      if (entries.IsArray() && entries.Size() > 0) {
        // Only "data" is widened. The other members are copied as they came, so the record still
        // finds the whole answer around the longer list.
        platform::json::JsonWriter widened;
        widened.BeginObject();
        for (const auto& [key, value] : json.Members()) {
          widened.Key(key);
          if (key != "data") {
            widened.Raw(value.Dump());
            continue;
          }
          widened.BeginArray();
          // Whole rounds of the entries, until there are a few hundred.
          std::size_t written = 0;
          // The count is tested between rounds, not between entries, so the last round is always
          // complete: 150 entries are written three times, 450 in all. The size check above
          // matters here, since an empty array would never raise the count and the loop would not
          // end.
          while (written < 400) {
            for (const platform::json::JsonValue e : entries) {
              widened.Raw(e.Dump());
              ++written;
            }
          }
          widened.EndArray();
        }
        widened.EndObject();
        b.around = widened.Text();
      }
    }
    return b;
  }();
  return bodies;
}

template <class Record>
void BM_Decode(benchmark::State& state, std::string Bodies::*which) {
  const std::string& body = Answers().*which;
  // An empty body means the fetch failed, and timing it would measure the error path instead of a
  // decode.
  if (body.empty()) {
    state.SkipWithError("no answer from the server");
    return;
  }
  for (auto _ : state) {
    // The record is built and destroyed inside the loop, so freeing it is part of the measured
    // time.
    auto record = app::FromJson<Record>(body);
    if (!record) {
      state.SkipWithError(record.error().c_str());
      return;
    }
    benchmark::DoNotOptimize(record);
  }
  state.counters["bytes"] = static_cast<double>(body.size());
}

void BM_BareParse(benchmark::State& state, std::string Bodies::*which) {
  const std::string& body = Answers().*which;
  std::size_t objects = 0;
  while (state.KeepRunning()) {
    // The callback looks at the parsed root and the count is handed to DoNotOptimize after the
    // loop, which keeps the compiler from dropping the work.
    auto parsed = platform::json::JsonValue::Parse(
        body, [&objects](const platform::json::JsonValue& top) { objects += top.IsObject() ? 1 : 0; });
    benchmark::DoNotOptimize(parsed);
  }
  benchmark::DoNotOptimize(objects);
}

// Plain functions around the template give the benchmarks the short names that main looks up.
void BM_DecodeLogin(benchmark::State& state) { BM_Decode<app::LoginResponse>(state, &Bodies::login); }
void BM_DecodeAround(benchmark::State& state) { BM_Decode<app::CategoryResponse>(state, &Bodies::around); }

BENCHMARK(BM_DecodeLogin)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BareParse, login, &Bodies::login)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeAround)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BareParse, around, &Bodies::around)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  platform::Debug::SetQuiet(true);
  (void)Answers();  // fetched before anything is timed
  const auto runs = bench::RunRegistered(argc, argv);
  const auto login = bench::Get(runs, "BM_DecodeLogin");
  bench::Report({"decode the login answer (" + std::to_string(Answers().login.size()) + " B) into its record",
                 login.realMicros, "bare nlohmann parse", bench::Get(runs, "BM_BareParse/login").realMicros, "us",
                 bench::Better::Lower, bench::GoalOn::None, 0});
  // Whole kilobytes by integer division: 2047 bytes would print as 1 KB.
  bench::Report({"decode a check-around (" + std::to_string(Answers().around.size() / 1024) + " KB) into records",
                 bench::Get(runs, "BM_DecodeAround").realMicros, "bare nlohmann parse",
                 bench::Get(runs, "BM_BareParse/around").realMicros, "us", bench::Better::Lower, bench::GoalOn::None,
                 0});
  return 0;
}

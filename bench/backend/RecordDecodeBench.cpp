// Decoding answers into records against a bare nlohmann parse of the same bodies: what the
// field tables add over reading the JSON at all. The bodies are the reference server's own
// answers: the demo login, and a check-around widened to a few hundred entries.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "app/backend/BackendSettings.h"
#include "app/backend/ResponseRecords.h"
#include "bench/support/Figures.h"
#include "platform/engine/Debug.h"
#include "server/DemoAccount.h"
#include "tests/support/DemoServer.h"

namespace {

struct Bodies {
  std::string login;
  std::string around;  // many entries
};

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
    const auto user = nlohmann::json::parse(b.login, nullptr, false);
    const std::string id =
        user.is_object() && user["data"].is_array() && !user["data"].empty() ? user["data"][0].value("id", "") : "";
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
      auto json = nlohmann::json::parse(around->body, nullptr, false);
      if (json.is_object() && json["data"].is_array() && !json["data"].empty()) {
        const nlohmann::json entries = json["data"];
        while (json["data"].size() < 400)
          for (const auto& e : entries) json["data"].push_back(e);
        b.around = json.dump();
      }
    }
    return b;
  }();
  return bodies;
}

template <class Record>
void BM_Decode(benchmark::State& state, std::string Bodies::*which) {
  const std::string& body = Answers().*which;
  if (body.empty()) {
    state.SkipWithError("no answer from the server");
    return;
  }
  for (auto _ : state) {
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
  for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(body, nullptr, false));
}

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
  bench::Report({"decode a check-around (" + std::to_string(Answers().around.size() / 1024) + " KB) into records",
                 bench::Get(runs, "BM_DecodeAround").realMicros, "bare nlohmann parse",
                 bench::Get(runs, "BM_BareParse/around").realMicros, "us", bench::Better::Lower, bench::GoalOn::None,
                 0});
  return 0;
}

// The web layer on loopback: latency of one backend call, what a kept-alive connection
// saves, and what polling many requests costs the main loop per frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "bench/support/BareCurl.h"
#include "bench/support/Figures.h"
#include "platform/web/WebRequest.h"
#include "tests/support/TestHttpServer.h"

namespace {

using Result = platform::web::WebRequest::Result;
using platform::web::WebForm;
using platform::web::WebRequest;
using testsupport::TestHttpServer;
using Clock = std::chrono::steady_clock;

// Both servers answer the login route with this text, so the reused and fresh connection runs
// receive the same body.
constexpr const char* kAnswer = "{\"status_code\":\"1\",\"message\":\"Login successful\",\"data\":{\"id\":\"42\"}}";

// Spins instead of sleeping so the figure is the layer's latency, not a frame's length.
bool SpinUntilDone(const WebRequest& request) {
  // A request still open after ten seconds gives false, which the callers turn into a skipped
  // benchmark instead of a hang.
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (!request.IsDone()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

// Holds the same three fields as kLoginBody, which has them already encoded. Change both together,
// or the web layer and bare curl runs no longer post the same data.
WebForm LoginForm() {
  WebForm form;
  form.AddField("email", "demo@example.com");
  form.AddField("password", "secret pass");
  form.AddField("token", "Zk7pXqTe2LwR9vNcHs4MbYd8JgAoF");
  return form;
}

// The server is built on the first call, shared by the benchmarks that ask for it and kept until
// the program exits.
TestHttpServer& KeptAliveServer() {
  static TestHttpServer server([] {
    testsupport::TestHttpServerOptions options;
    // The largest batch below is 200 requests, so even with one connection each there are 56
    // threads to spare.
    options.threads = 256;  // cpp-httplib holds a thread per open connection
    return options;
  }());
  // A static initializer runs once, so later calls return the server without registering its
  // routes again.
  static const bool routed = [] {
    server.Get("/probe", TestHttpServer::Reply(200, "<html>ok</html>", "text/html"));
    server.Post("/api/login.php", TestHttpServer::Reply(200, kAnswer, "application/json"));
    return true;
  }();
  (void)routed;
  return server;
}

// Closes every connection after one answer, so each request pays for a new one.
TestHttpServer& ClosingServer() {
  static TestHttpServer server([] {
    testsupport::TestHttpServerOptions options;
    options.keepAliveMaxCount = 1;
    return options;
  }());
  static const bool routed = [] {
    server.Post("/api/login.php", TestHttpServer::Reply(200, kAnswer, "application/json"));
    return true;
  }();
  (void)routed;
  return server;
}

// The server passed in decides whether a connection can be reused; the client side is the same for
// both. Building the form and the request happens inside the timed loop and is part of the figure.
void RunPost(benchmark::State& state, TestHttpServer& server) {
  const std::string url = server.Url("/api/login.php");
  for (auto _ : state) {
    auto request = WebRequest::Post(url, LoginForm());
    request->Send();
    // The wait comes first: on a timeout the short circuit skips GetResult, so an unfinished
    // request is never asked for its result.
    if (!SpinUntilDone(*request) || request->GetResult() != Result::Success) {
      state.SkipWithError("request failed");
      return;
    }
  }
  // kIsRate divides the count by the elapsed time: 1000 iterations in half a second show as 2000
  // requests/s.
  state.counters["requests/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// One backend call as the app makes it: the connectivity probe, then the form POST.
void BM_ProbeThenPost(benchmark::State& state) {
  // Fetched ahead of the loop so that starting the server is not timed.
  TestHttpServer& server = KeptAliveServer();
  const std::string probeUrl = server.Url("/probe");
  const std::string postUrl = server.Url("/api/login.php");
  for (auto _ : state) {
    auto probe = WebRequest::Get(probeUrl);
    probe->Send();
    if (!SpinUntilDone(*probe) || probe->GetResult() != Result::Success) {
      state.SkipWithError("probe failed");
      return;
    }
    // Sent only once the probe has succeeded, so an iteration is the sum of two round trips, not
    // two overlapping ones.
    auto post = WebRequest::Post(postUrl, LoginForm());
    post->Send();
    if (!SpinUntilDone(*post) || post->GetResult() != Result::Success) {
      state.SkipWithError("post failed");
      return;
    }
  }
}
// Wall time is what a caller waits, including work done on other threads. UseRealTime also appends
// "/real_time" to the benchmark's name, which the lookups in main rely on.
BENCHMARK(BM_ProbeThenPost)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_PostReusedConnection(benchmark::State& state) { RunPost(state, KeptAliveServer()); }
BENCHMARK(BM_PostReusedConnection)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_PostFreshConnection(benchmark::State& state) { RunPost(state, ClosingServer()); }
BENCHMARK(BM_PostFreshConnection)->UseRealTime()->Unit(benchmark::kMicrosecond);

// LoginForm's fields in form encoding, where "@" becomes %40 and a space becomes "+".
const std::string kLoginBody = "email=demo%40example.com&password=secret+pass&token=Zk7pXqTe2LwR9vNcHs4MbYd8JgAoF";

// The baseline for BM_PostReusedConnection: same server, route and data. The curl object is made
// once outside the loop, so its setup is not in the figure.
void BM_BareCurlPost(benchmark::State& state) {
  bench::BareCurl curl;
  const std::string url = KeptAliveServer().Url("/api/login.php");
  for (auto _ : state)
    if (!curl.Post(url, kLoginBody)) {
      state.SkipWithError("post failed");
      return;
    }
}
BENCHMARK(BM_BareCurlPost)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_BareCurlProbeThenPost(benchmark::State& state) {
  bench::BareCurl curl;
  const std::string probeUrl = KeptAliveServer().Url("/probe");
  const std::string postUrl = KeptAliveServer().Url("/api/login.php");
  for (auto _ : state)
    if (!curl.Get(probeUrl) || !curl.Post(postUrl, kLoginBody)) {
      state.SkipWithError("round trip failed");
      return;
    }
}
BENCHMARK(BM_BareCurlProbeThenPost)->UseRealTime()->Unit(benchmark::kMicrosecond);

// `count` requests sent in one frame, then a main loop that polls every request once per
// frame until all are done. Reports what the layer costs a frame (sending, polling and
// dropping finished requests) and the throughput.
void BM_ManyInFlightPolledPerFrame(benchmark::State& state) {
  TestHttpServer& server = KeptAliveServer();
  const std::string url = server.Url("/api/login.php");
  const auto count = static_cast<size_t>(state.range(0));
  // These totals run over all iterations, while the request list is new for each one; the worst
  // frame is therefore the worst of the whole run.
  double worstFrameUs = 0;
  double pollUsTotal = 0;
  double frames = 0;
  double sendUsTotal = 0;
  size_t completed = 0;
  for (auto _ : state) {
    std::vector<std::unique_ptr<WebRequest>> requests;
    requests.reserve(count);
    const auto sendStart = Clock::now();
    for (size_t i = 0; i < count; ++i) {
      requests.push_back(WebRequest::Post(url, LoginForm()));
      requests.back()->Send();
    }
    const double sendUs = std::chrono::duration<double, std::micro>(Clock::now() - sendStart).count();
    sendUsTotal += sendUs;
    // Sending the batch counts as a frame of its own, so a slow burst of sends can set the worst
    // frame.
    worstFrameUs = std::max(worstFrameUs, sendUs);

    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (!requests.empty()) {
      const auto frameStart = Clock::now();
      // What a frame does with the requests: poll each, take the finished ones out.
      std::erase_if(requests, [&](const std::unique_ptr<WebRequest>& request) {
        // Returning true destroys the request within the timed span, so cleanup is part of the
        // frame's cost. A failed request is dropped too but not counted, which leaves "completed"
        // below iterations times count.
        if (!request->IsDone()) return false;
        if (request->GetResult() == Result::Success) ++completed;
        return true;
      });
      // Taken before the sleep, so only the polling and dropping are charged to the frame.
      const double frameUs = std::chrono::duration<double, std::micro>(Clock::now() - frameStart).count();
      pollUsTotal += frameUs;
      frames += 1;
      worstFrameUs = std::max(worstFrameUs, frameUs);
      if (Clock::now() > deadline) {
        state.SkipWithError("requests did not finish");
        return;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(500));  // the rest of the frame
    }
  }
  // An average over frames, not batches: 3000 us of polling spread over 1500 frames gives 2 us.
  state.counters["poll_us_per_frame"] = frames > 0 ? pollUsTotal / frames : 0;
  state.counters["worst_frame_us"] = worstFrameUs;
  state.counters["send_us_per_batch"] = sendUsTotal / static_cast<double>(state.iterations());
  state.counters["completed"] = static_cast<double>(completed);
  state.counters["requests/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * count), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ManyInFlightPolledPerFrame)->Arg(50)->Arg(200)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

// Runs the benchmarks first, then looks up their figures by full name: function, argument if there
// is one, and "/real_time". Renaming a benchmark or changing its Arg or UseRealTime means changing
// the strings here.
int main(int argc, char** argv) {
  const auto runs = bench::RunRegistered(argc, argv);
  using bench::Better;
  using bench::GoalOn;
  const double probeThenPost = bench::Get(runs, "BM_ProbeThenPost/real_time").realMicros;
  const double bareProbeThenPost = bench::Get(runs, "BM_BareCurlProbeThenPost/real_time").realMicros;
  bench::Report({"web layer: probe + POST, kept alive", probeThenPost, "bare libcurl, two round trips",
                 bareProbeThenPost, "us", Better::Lower, GoalOn::Ratio, 1.3});
  bench::Report({"web layer: one POST, kept alive", bench::Get(runs, "BM_PostReusedConnection/real_time").realMicros,
                 "bare libcurl, one round trip", bench::Get(runs, "BM_BareCurlPost/real_time").realMicros, "us",
                 Better::Lower, GoalOn::Ratio, 1.3});
  // No bare libcurl counterpart is measured for a new connection, so the reference is left blank
  // and no goal is set.
  bench::Report({"web layer: one POST, new connection", bench::Get(runs, "BM_PostFreshConnection/real_time").realMicros,
                 "", 0, "us", Better::Lower, GoalOn::None, 0});
  // Only the batch of 200 is reported here; the batch of 50 is run but not looked up.
  const bench::Run many = bench::Get(runs, "BM_ManyInFlightPolledPerFrame/200/real_time");
  bench::Report({"web layer: 200 in flight, polled per frame", bench::Counter(many, "requests/s"), "", 0, "requests/s",
                 Better::Higher, GoalOn::None, 0});
  // The counter is in microseconds and the goal in milliseconds: 850 us is reported as 0.85
  // against 1.0.
  bench::Report({"web layer: longest frame with 200 in flight", bench::Counter(many, "worst_frame_us") / 1000, "", 0,
                 "ms", Better::Lower, GoalOn::Value, 1.0});
  return 0;
}

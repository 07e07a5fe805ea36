// Many profile updates at once, each with a small PNG that inflates to a large picture, against
// an in-process server: the process's peak memory, how long the burst takes, and how long
// /ping takes to answer meanwhile. Usage: wm_bench_server_photos [uploads] [side]
//   side 4096: refused by its header; side 2048: the largest photo taken, decoded in full.
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/Figures.h"
#include "bench/support/ProcessMemory.h"
#include "platform/engine/ImageCodec.h"
#include "platform/json/JsonValue.h"
#include "tests/support/DemoServer.h"

namespace {

using Clock = std::chrono::steady_clock;

// VmHWM is Linux's high-water mark of resident memory. It does not fall when memory is freed, and
// with the server in this process it covers the clients' buffers as well.
long PeakKiB() { return bench::OwnStatusKiB("VmHWM:"); }

// A floating-point duration keeps the fraction: 350 us becomes 0.35 ms, not 0.
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

// Exits with 1 only when the server does not start; the measured figures never change the exit
// status.
int main(int argc, char** argv) {
  const int uploads = argc > 1 ? std::atoi(argv[1]) : 64;
  const int side = argc > 2 ? std::atoi(argv[2]) : 4096;
  testsupport::DemoServer demo("wm-photo-bench");
  const server::ServerOptions& options = demo.options;
  if (auto started = demo.Start(); !started) {
    std::fprintf(stderr, "server: %s\n", started.error().c_str());
    return 1;
  }
  const int port = demo.Port();

  // One flat grey picture: deflate turns side x side zero bytes into a few kilobytes.
  const std::vector<uint8_t> pixels(static_cast<size_t>(side) * static_cast<size_t>(side), 0);
  platform::PngPixels picture;
  picture.width = side;
  picture.height = side;
  picture.colour = platform::PngColour::kGrey;
  picture.rows = pixels;
  const auto encoded = platform::EncodePng(picture);
  // The upload threads share this one string and only read it; each copies it into its own form.
  const std::string bomb(encoded->begin(), encoded->end());

  httplib::Client client("127.0.0.1", port);
  httplib::MultipartFormDataItems signup = {{"token", options.token, "", ""},
                                            {"email", "bench@example.com", "", ""},
                                            {"password", "pw", "", ""},
                                            {"profile_photo", "", "Profilephot.png", "image/png"}};
  auto answer = client.Post("/api/signup.php", signup);
  // No answer, or a body that does not parse, leaves an empty document here instead of ending the
  // run.
  const auto login = answer ? platform::json::JsonDocument::Parse(answer->body).value_or(platform::json::JsonDocument())
                            : platform::json::JsonDocument();
  const std::string id(login["data"][0]["id"].String().value_or(""));
  // The raw pixels already count in this figure: at side 4096 they alone take 16 MiB.
  const long before = PeakKiB();

  std::atomic<bool> done{false};
  // Only the pinger thread writes this, and main reads it after joining that thread, so it needs
  // no lock.
  std::vector<double> pings;
  std::thread pinger([&] {
    httplib::Client ping("127.0.0.1", port);
    while (!done.load()) {
      const auto start = Clock::now();
      auto res = ping.Get("/ping");
      // -1 marks a ping without a 200. It sorts below every real time, so the last element stays
      // the worst answered ping while any was answered.
      pings.push_back(res && res->status == 200 ? Ms(Clock::now() - start) : -1);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });

  std::atomic<int> refused{0};
  std::atomic<int> accepted{0};
  std::atomic<int> failed{0};
  const auto start = Clock::now();
  std::vector<std::thread> phones;
  for (int i = 0; i < uploads; ++i) {
    // The captures are references to main's locals, which stay alive because every thread is
    // joined below. All uploads update the same account.
    phones.emplace_back([&] {
      httplib::Client phone("127.0.0.1", port);
      phone.set_read_timeout(60);
      httplib::MultipartFormDataItems update = {{"token", options.token, "", ""},
                                                {"id", id, "", ""},
                                                {"profile_photo", bomb, "Profilephot.png", "image/png"}};
      auto res = phone.Post("/api/update_profile.php", update);
      // Without a response there is no body to read, so this must return before the parse below.
      if (!res) {
        ++failed;
        return;
      }
      (platform::json::JsonDocument::Parse(res->body).value_or(platform::json::JsonDocument())["status_code"] == "1"
           ? accepted
           : refused)++;
    });
  }
  for (auto& phone : phones) phone.join();
  const double burstMs = Ms(Clock::now() - start);
  // The pinger stops only after the last upload has ended, so its samples span the whole burst,
  // and the server stops only after the pinger, or the last pings would count as unanswered.
  done = true;
  pinger.join();
  demo.Stop();

  std::sort(pings.begin(), pings.end());
  const double worstPing = pings.empty() ? 0 : pings.back();
  const auto misses = std::count(pings.begin(), pings.end(), -1.0);
  std::printf("%d uploads of a %zu-byte PNG of %d x %d: %d accepted, %d refused, %d without answer, %.0f ms\n", uploads,
              bomb.size(), side, side, accepted.load(), refused.load(), failed.load(), burstMs);
  std::printf("peak memory: %.1f MiB before the burst, %.1f MiB after\n", before / 1024.0, PeakKiB() / 1024.0);
  std::printf("/ping during the burst: %zu answers, worst %.1f ms, %ld unanswered\n", pings.size(), worstPing,
              static_cast<long>(misses));
  bench::Report({"server: peak memory after " + std::to_string(uploads) + " picture bombs at once", PeakKiB() / 1024.0,
                 "", 0, "MiB", bench::Better::Lower, bench::GoalOn::Value, 1024});
  // One unanswered ping turns the figure into NAN, since the worst of the answered ones would hide
  // it.
  bench::Report({"server: worst /ping during the picture bombs", misses > 0 ? NAN : worstPing, "", 0, "ms",
                 bench::Better::Lower, bench::GoalOn::None, 0});
  return 0;
}

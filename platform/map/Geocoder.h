#pragma once
// The forward geocoder: query text in, places out. A search never blocks a frame: Search()
// returns at once with a handle that a routine polls,
//
//   GeocodeSearch search = geocoder.Search(query);
//   co_await WaitUntil([&search] { return search.IsDone(); });
//   if (auto features = search.Take()) Show(*features); else Log(features.error());
//
// The handle is a small type of its own rather than the pool's Task, because the two kinds
// of geocoder finish in different places: the embedded gazetteer answers on a pool worker (a
// Task), a geocoder behind an HTTP service when its web request is done, which only polling
// can tell (a task waiting on it would hold a pool worker for the whole round trip). Such a
// geocoder adds a constructor from its WebRequest and the decoder of its answer; callers keep
// polling IsDone() and calling Take() either way. Dropping the handle abandons the search.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/engine/Result.h"
#include "platform/engine/Task.h"
#include "platform/map/LatLon.h"
#include "platform/web/WebRequest.h"

namespace platform::map {

struct GeocodeQuery {
  std::string text;
  std::optional<LatLon> proximity;  // ranks the nearer of equally good matches first
  std::string country;              // ISO 3166-1 alpha-2, either case; empty: the whole world
  int limit = 10;
};

struct GeocodeFeature {
  std::string id;
  std::string placeName;
  std::string address;  // the region and the country, "Aswan, Egypt"
  LatLon center;
  std::string countryCode;  // upper case
};

using GeocodeAnswer = Result<std::vector<GeocodeFeature>>;

class GeocodeSearch {
 public:
  // Turns a finished web request (any result) into the answer; runs on the polling thread.
  using Decoder = std::function<GeocodeAnswer(const web::WebRequest&)>;

  GeocodeSearch() = default;  // no search behind it: never done
  explicit GeocodeSearch(Task<GeocodeAnswer> task) : task_(std::move(task)) {}
  // `request` already sent.
  GeocodeSearch(std::unique_ptr<web::WebRequest> request, Decoder decode)
      : request_(std::move(request)), decode_(std::move(decode)) {}

  bool IsDone() const { return request_ ? request_->IsDone() : task_.IsDone(); }
  // The answer, once IsDone(); hands it over and empties the handle.
  GeocodeAnswer Take() {
    if (!request_) return task_.Take();
    GeocodeAnswer answer = decode_(*request_);
    request_.reset();
    return answer;
  }
  // Blocks until the answer is there. Never on a frame: for command-line tools and tests.
  void Wait() const {
    if (!request_) return task_.Wait();
    // A web request can only be polled; the network layer's time-outs bound this loop.
    while (!request_->IsDone()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

 private:
  Task<GeocodeAnswer> task_;
  std::unique_ptr<web::WebRequest> request_;
  Decoder decode_;
};

class ForwardGeocoder {
 public:
  virtual ~ForwardGeocoder() = default;
  // Best match first, at most `query.limit` features; none for a text that matches nothing.
  // A failure is the geocoder's own (its index or service is missing), never the text's.
  virtual GeocodeSearch Search(GeocodeQuery query) = 0;
};

}  // namespace platform::map

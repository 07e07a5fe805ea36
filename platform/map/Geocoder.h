#pragma once
// The forward geocoder: query text in, places out. A search never blocks a frame: Search()
// returns at once with a handle that a routine polls,
//
//   GeocodeSearch search = geocoder.Search(query);
//   co_await WaitUntil([&search] { return search.IsDone(); });
//   if (auto features = search.Take()) Show(*features); else Log(features.error());
//
// The handle is the tree's background primitive itself, a Task of a Result: the embedded
// gazetteer answers on a pool worker, and a geocoder behind an HTTP service hands back the
// same Task type by decoding its web request's body in the task that follows the request,
// so the caller never learns which one answered. Dropping the handle abandons the search.
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Result.h"
#include "platform/engine/Task.h"
#include "platform/map/LatLon.h"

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
using GeocodeSearch = Task<GeocodeAnswer>;

class ForwardGeocoder {
 public:
  virtual ~ForwardGeocoder() = default;
  // Best match first, at most `query.limit` features; none for a text that matches nothing.
  // A failure is the geocoder's own (its index or service is missing), never the text's.
  virtual GeocodeSearch Search(GeocodeQuery query) = 0;
};

}  // namespace platform::map

/*
 * Checks a place search's query parameters, runs it against the gazetteer index and writes the
 * hits as GeoJSON. Parameters are checked before the index, so a bad request gets 400 even where
 * no index is installed. Every refusal leaves at once with a status and a JSON message. Nothing is
 * kept between calls.
 */
#include "server/geo/GeocodeService.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "platform/json/JsonWriter.h"
#include "platform/map/GazetteerGeocoder.h"

namespace server {
namespace {

GeocodeReply Error(int status, const std::string& message) {
  platform::json::JsonWriter body;
  body.BeginObject().Key("message").String(message).EndObject();
  return {status, body.Text()};
}

// Tells a missing parameter from an empty one: the first gives nothing, the second an empty
// string.
std::optional<std::string> Param(const std::multimap<std::string, std::string>& params, const std::string& name) {
  auto it = params.find(name);
  if (it == params.end()) return std::nullopt;
  return it->second;
}

// Accepts plain decimal text from -bound to bound, the ends included. The number must fill the
// whole text, so "12.5x", " 12" and "1e1" are refused. The finite test is needed because
// from_chars also reads "nan" and "inf", and NaN would pass the comparison with the bound.
std::optional<double> ReadDegrees(const std::string& text, double bound) {
  double value = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
  if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value) || std::fabs(value) > bound) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

GeocodeReply GeocodeService::Search(const std::string& indexPath,
                                    const std::multimap<std::string, std::string>& params) {
  platform::map::GeocodeQuery query;
  const auto text = Param(params, "q");
  if (!text || text->find_first_not_of(" \t\r\n") == std::string::npos) return Error(400, "missing search term 'q'");
  query.text = *text;

  query.limit = kDefaultFeatures;
  if (const auto limit = Param(params, "limit")) {
    const char* end = limit->data() + limit->size();
    auto [stop, error] = std::from_chars(limit->data(), end, query.limit);
    // Zero, negative numbers, trailing characters and numbers too large for the field are refused,
    // while a readable number above the maximum is merely lowered: 200 becomes 50.
    if (error != std::errc() || stop != end || query.limit < 1) return Error(400, "'limit' must be a positive number");
    if (query.limit > kMostFeatures) query.limit = kMostFeatures;
  }

  const auto lat = Param(params, "lat");
  const auto lon = Param(params, "lon");
  // Half a position is refused rather than ignored; after this test, checking `lat` alone is
  // enough.
  if (lat.has_value() != lon.has_value()) return Error(400, "'lat' and 'lon' come together");
  if (lat) {
    const auto latitude = ReadDegrees(*lat, 90);
    const auto longitude = ReadDegrees(*lon, 180);
    if (!latitude || !longitude) return Error(400, "'lat' and 'lon' must be degrees within range");
    query.proximity = platform::map::LatLon{*latitude, *longitude};
  }

  // The gazetteer holds places only: a filter on any other tag key leaves nothing.
  const auto tag = Param(params, "osm_tag");
  // A missing tag, "place" and anything starting with "place:" let the search run. Another key,
  // such as "highway", skips it and gives an empty feature list with status 200.
  const bool places = !tag || *tag == "place" || tag->rfind("place:", 0) == 0;

  std::error_code ignored;
  // The error_code overload keeps a file system error from throwing; the path then counts as no
  // regular file and gets the same 503.
  if (indexPath.empty() || !std::filesystem::is_regular_file(indexPath, ignored)) {
    return Error(503, "the gazetteer index is not installed");
  }
  // Members in the byte order of their keys, as Photon's clients have always been sent them.
  platform::json::JsonWriter body;
  body.BeginObject().Key("features").BeginArray();
  if (places) {
    const auto found = platform::map::GazetteerGeocoder::SearchNow(indexPath, query);
    if (!found) return Error(503, found.error());
    for (const auto& f : *found) {
      // The gazetteer's address is "region, country" or the country alone.
      std::string state;
      std::string country = f.address;
      // Splits at the last comma, so "Bavaria, Germany" gives state "Bavaria" and country
      // "Germany", and "A, B, C" gives "A, B" and "C". The + 2 steps over the comma and the space.
      if (const auto comma = f.address.rfind(", "); comma != std::string::npos) {
        state = f.address.substr(0, comma);
        country = f.address.substr(comma + 2);
      }
      body.BeginObject().Key("geometry").BeginObject();
      // GeoJSON puts longitude before latitude, the reverse of the LatLon built above.
      body.Key("coordinates").BeginArray().Number(f.center.longitude).Number(f.center.latitude).EndArray();
      body.Key("type").String("Point").EndObject();
      body.Key("properties").BeginObject();
      body.Key("country").String(country);
      body.Key("countrycode").String(f.countryCode);
      body.Key("name").String(f.placeName);
      body.Key("osm_id").String(f.id);
      body.Key("osm_key").String("place");
      // Left out entirely when the address names just a country, rather than sent empty.
      if (!state.empty()) body.Key("state").String(state);
      body.EndObject();
      body.Key("type").String("Feature").EndObject();
    }
  }
  body.EndArray().Key("type").String("FeatureCollection").EndObject();
  return {200, body.Text()};
}

}  // namespace server

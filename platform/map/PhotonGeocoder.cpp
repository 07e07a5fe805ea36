/*
 * Searches places through an HTTP service that answers in GeoJSON. Search sends the address made
 * by RequestUrl and returns a handle at once; the function stored in that handle runs when the
 * answer is taken and passes a successful body to DecodeAnswer. The query travels with it, because
 * country and limit are applied again to the answer.
 */
#include "platform/map/PhotonGeocoder.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/engine/NumberText.h"
#include "platform/json/JsonObject.h"
#include "platform/web/WebForm.h"

namespace platform::map {
namespace {

// The service only filters after the fact for a country, so it is asked for more features
// than the limit, lest the other countries' matches crowd the wanted ones out.
constexpr int kCountryOverfetch = 4;
constexpr int kMostFeaturesAsked = 50;

// toupper is undefined for negative values other than EOF, hence the unsigned char.
std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// The service's address as failures name it: without credentials or a query, either of which
// may hold a key.
std::string Shown(const std::string& url) {
  std::string shown = url.substr(0, url.find_first_of("?#"));
  const std::size_t scheme = shown.find("://");
  const std::size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
  const std::size_t at = shown.find('@', hostStart);
  if (at != std::string::npos && at < shown.find('/', hostStart)) shown.erase(hostStart, at + 1 - hostStart);
  return shown;
}

}  // namespace

PhotonGeocoder::PhotonGeocoder(std::string url) : url_(std::move(url)) {}

std::string PhotonGeocoder::RequestUrl(const std::string& url, const GeocodeQuery& query) {
  web::WebForm form;
  form.AddField("q", query.text);
  if (query.proximity) {
    // A proximity that is no number only leaves the search unbiased.
    auto lat = FixedText(query.proximity->latitude, 6);
    auto lon = FixedText(query.proximity->longitude, 6);
    if (lat && lon) {
      form.AddField("lat", *lat);
      form.AddField("lon", *lon);
    }
  }
  // A limit of 0 or less still asks for one feature, which DecodeAnswer then cuts away.
  int limit = std::max(query.limit, 1);
  // The ceiling holds back the enlarged number, never the caller's own: 10 becomes 40, 20 becomes
  // 50 rather than 80, and 60 stays 60.
  if (!query.country.empty()) limit = std::min(limit * kCountryOverfetch, std::max(kMostFeaturesAsked, limit));
  form.AddField("limit", std::to_string(limit));
  form.AddField("osm_tag", "place");
  return url + (url.find('?') == std::string::npos ? "?" : "&") + form.UrlEncoded();
}

GeocodeAnswer PhotonGeocoder::DecodeAnswer(const std::string& body, const GeocodeQuery& query) {
  const std::string country = Upper(query.country);
  std::string type;
  std::vector<GeocodeFeature> features;
  auto parsed = json::JsonObject::Parse(body, [&](const json::JsonObject& top) {
    top.Text("type", type);
    top.List("features", [&](const json::JsonObject& item) {
      std::vector<double> coordinates;
      item.Object("geometry", [&](const json::JsonObject& geometry) { geometry.Numbers("coordinates", coordinates); });
      if (coordinates.size() < 2) return;  // a feature without a point cannot be shown
      GeocodeFeature feature;
      // GeoJSON puts the longitude first, so the two are exchanged here.
      feature.center = {coordinates[1], coordinates[0]};
      std::string city, state, countryName;
      item.Object("properties", [&](const json::JsonObject& properties) {
        properties.Text("osm_id", feature.id);
        properties.Text("name", feature.placeName);
        properties.Text("city", city);
        properties.Text("state", state);
        properties.Text("country", countryName);
        properties.Text("countrycode", feature.countryCode);
      });
      feature.countryCode = Upper(feature.countryCode);
      if (!country.empty() && feature.countryCode != country) return;
      // The city stands in for a missing state unless it repeats the place's name: Cairo in the
      // city Cairo, without a state, gets the address "Egypt", not "Cairo, Egypt".
      std::string region = state.empty() && city != feature.placeName ? city : state;
      feature.address = region.empty() ? countryName : countryName.empty() ? region : region + ", " + countryName;
      features.push_back(std::move(feature));
    });
  });
  if (!parsed) return Failure("the geocoder's answer is not JSON: " + parsed.error());
  // Checked after parsing, so the position of "type" in the object does not matter. A collection
  // with no features is a success.
  if (type != "FeatureCollection") return Failure("the geocoder's answer is not a GeoJSON FeatureCollection");
  // Cut after the country filter, so other countries' matches use up none of the limit; the
  // service's order is kept.
  if (features.size() > static_cast<std::size_t>(std::max(query.limit, 0))) features.resize(query.limit);
  return features;
}

GeocodeSearch PhotonGeocoder::Search(GeocodeQuery query) {
  auto request = web::WebRequest::Get(RequestUrl(url_, query));
  request->Send();
  // Captures copies and no `this`, so the answer can be decoded even after the geocoder is gone.
  // The query may be moved because RequestUrl has already read it.
  return GeocodeSearch(std::move(request), [url = Shown(url_), query = std::move(query)](const web::WebRequest& done) {
    switch (done.GetResult()) {
      case web::WebRequest::Result::Success: {
        GeocodeAnswer answer = DecodeAnswer(done.Text(), query);
        if (!answer) return GeocodeAnswer(Failure("the geocoder at " + url + ": " + answer.error()));
        return answer;
      }
      case web::WebRequest::Result::ProtocolError: {
        // Photon and this project's server explain a refusal in a JSON "message".
        std::string message;
        (void)json::JsonObject::Parse(done.Text(), [&](const json::JsonObject& top) { top.Text("message", message); });
        // A body that is not JSON leaves `message` empty, and the failure then carries the
        // request's error alone.
        return GeocodeAnswer(
            Failure("the geocoder at " + url + " answered " + done.Error() + (message.empty() ? "" : ": " + message)));
      }
      case web::WebRequest::Result::ConnectionError:
        return GeocodeAnswer(Failure("the geocoder at " + url + " cannot be reached: " + done.Error()));
      // Met when the answer is taken before IsDone().
      case web::WebRequest::Result::InProgress:
        break;
    }
    return GeocodeAnswer(Failure("the geocoder's search is not done"));
  });
}

}  // namespace platform::map

#pragma once
// The forward geocoder behind an HTTP service that answers in Photon's form:
//
//   GET {url}?q=TEXT&lat=..&lon=..&limit=..&osm_tag=place
//
// answered by a GeoJSON FeatureCollection whose features carry `geometry.coordinates`
// [lon, lat] and `properties` name, city, state, country, countrycode and osm_id. Photon has
// no country parameter, so a country filter is applied to the answer.
#include <string>

#include "platform/map/Geocoder.h"

namespace platform::map {

class PhotonGeocoder final : public ForwardGeocoder {
 public:
  explicit PhotonGeocoder(std::string url);

  GeocodeSearch Search(GeocodeQuery query) override;

  // The request's URL for `query`, every value percent-encoded.
  static std::string RequestUrl(const std::string& url, const GeocodeQuery& query);
  // The features of a FeatureCollection body, filtered by the query's country and cut to
  // its limit. A body that is no FeatureCollection is a failure that says so.
  static GeocodeAnswer DecodeAnswer(const std::string& body, const GeocodeQuery& query);

 private:
  std::string url_;
};

}  // namespace platform::map

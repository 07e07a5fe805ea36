#pragma once
// GET /geocode: forward geocoding from the gazetteer index, answered in Photon's form (a
// GeoJSON FeatureCollection), so that the app's HTTP geocoder can be pointed at this server.
//
//   /geocode?q=TEXT[&lat=LAT&lon=LON][&limit=N][&osm_tag=place]
#include <map>
#include <string>

namespace server {

struct GeocodeReply {
  int status = 200;  // 400 for bad parameters, 503 without a usable index
  std::string body;  // JSON text
};

class GeocodeService {
 public:
  // The most features one answer holds, and the number given without a limit.
  static constexpr int kMostFeatures = 50;
  static constexpr int kDefaultFeatures = 10;

  // `params` as the query string gives them, a name possibly more than once.
  static GeocodeReply Search(const std::string& indexPath, const std::multimap<std::string, std::string>& params);
};

}  // namespace server

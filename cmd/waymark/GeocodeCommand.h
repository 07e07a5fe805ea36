#pragma once
// `waymark geocode TEXT [--near LAT,LON] [--country CC] [--limit N]`: one forward geocoder
// search, one feature a line on stdout, best first:
// name, latitude, longitude, upper-case country code, id, tab-separated. Nothing found
// prints nothing and is a success; 1 means the geocoder itself failed (reason on stderr),
// 2 a wrong command line.
#include <string>
#include <vector>

namespace waymark {

// `geocoder` is "embedded" (the gazetteer index next to the executable) or a service's URL.
int RunGeocode(const std::vector<std::string>& args, const std::string& geocoder);

}  // namespace waymark

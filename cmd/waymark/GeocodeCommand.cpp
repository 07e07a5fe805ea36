/*
 * Turns a command line into one forward geocoding query and prints each match as a tab-separated
 * row. The arguments are parsed completely before the geocoder is built, so a malformed command
 * never starts a search. Rows go to standard output and messages to standard error, which keeps
 * piped output parseable.
 */
#include "GeocodeCommand.h"

#include <charconv>
#include <filesystem>
#include <iostream>
#include <memory>

#include "DeviceSetup.h"
#include "platform/engine/NumberText.h"
#include "platform/map/LatLonText.h"

namespace waymark {
namespace {

// Returns the exit status so a caller can report and leave in one statement; 2 means bad
// arguments, while a failed search gives 1.
int Usage(const std::string& why) {
  std::cerr << "waymark geocode: " << why << "\n"
            << "usage: waymark geocode TEXT [--near LAT,LON] [--country CC] [--limit N]\n";
  return 2;
}

// "--name VALUE" or "--name=VALUE" at args[i]; moves i past the value.
bool Option(const std::vector<std::string>& args, std::size_t& i, const std::string& name, std::string& value) {
  const std::string& a = args[i];
  if (a == name && i + 1 < args.size()) {
    value = args[++i];
    return true;
  }
  if (a.rfind(name + "=", 0) == 0) {
    value = a.substr(name.size() + 1);
    return true;
  }
  return false;
}

}  // namespace

int RunGeocode(const std::vector<std::string>& args, const std::string& geocoder) {
  platform::map::GeocodeQuery query;
  bool haveText = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string value;
    if (Option(args, i, "--near", value)) {
      auto near = platform::map::ParseLatLon(value);
      if (!near) return Usage("--near " + value + ": " + near.error());
      query.proximity = *near;
    } else if (Option(args, i, "--country", value)) {
      if (value.size() != 2) return Usage("--country takes a two-letter ISO code, not " + value);
      query.country = value;
    } else if (Option(args, i, "--limit", value)) {
      // from_chars stops at the first non-digit, so "5x" parses as 5 with end left on the x;
      // comparing end rejects it. An empty value or an overflow sets error.
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), query.limit);
      if (error != std::errc() || end != value.data() + value.size() || query.limit < 1)
        return Usage("--limit takes a positive number, not " + value);
    } else if (!haveText) {
      query.text = args[i];
      haveText = true;
    } else {
      // The text must be one argument: unquoted, Cairo Tower stops here at Tower.
      return Usage("unexpected argument " + args[i]);
    }
  }
  if (!haveText) return Usage("no text to search");

  const std::unique_ptr<platform::map::ForwardGeocoder> service = MakeGeocoder(geocoder);

  platform::map::GeocodeSearch search = service->Search(query);
  search.Wait();  // a command line, not a frame: nothing else to do meanwhile
  const auto features = search.Take();
  if (!features) {
    std::cerr << "waymark geocode: " << features.error() << "\n";
    return 1;
  }
  // No matches print nothing and still return 0.
  for (const auto& f : *features) {
    std::cout << f.placeName << '\t' << platform::FixedText(f.center.latitude, 5).value_or("NaN") << '\t'
              << platform::FixedText(f.center.longitude, 5).value_or("NaN") << '\t' << f.countryCode << '\t' << f.id
              << '\n';
  }
  return 0;
}

}  // namespace waymark

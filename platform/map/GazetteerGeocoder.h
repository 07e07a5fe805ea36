#pragma once
// The embedded forward geocoder: a read-only SQLite file with the places of the world and an
// FTS5 index over their names, made at build time by waymark-gazetteer and installed next to
// the binaries. Matching folds case and diacritics ("aswan" finds "Aswān") and takes every
// word of the query as the start of a word of the name.
#include <string>

#include "platform/map/Geocoder.h"

namespace platform::map {

class GazetteerGeocoder final : public ForwardGeocoder {
 public:
  // The index file's name, as the build writes it next to the binaries.
  static constexpr const char* kIndexFileName = "gazetteer.sqlite";

  explicit GazetteerGeocoder(std::string indexPath);

  GeocodeSearch Search(GeocodeQuery query) override;

  // The search itself, on the calling thread: for the task above, tools and benchmarks.
  static GeocodeAnswer SearchNow(const std::string& indexPath, const GeocodeQuery& query);

  // The FTS5 expression for a query text: every word a quoted prefix, so that the text is
  // only ever data. Empty when the text has no word, or more words (or longer ones) than any
  // place name has.
  static std::string MatchExpression(const std::string& text, bool prefix = true);

 private:
  std::string indexPath_;
};

}  // namespace platform::map

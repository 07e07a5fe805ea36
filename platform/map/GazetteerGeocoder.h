#pragma once
// The embedded forward geocoder: a read-only SQLite file with the places of the world, their
// names in the Latin and Arabic scripts and FTS5 indexes over them, made at build time by
// waymark-gazetteer and installed next to the binaries.
//
// Matching folds case, diacritics and Arabic letter forms alike in the names and the query
// (GazetteerText) and takes every word of the query as the start of a word of a name, in any
// order. An answer ranks by match quality first (the whole name; whole words; word starts;
// one mistyped letter, then two, in words of five letters or more), then by importance
// (capitals and seats of government, then population in powers of ten), then by distance
// from the proximity point, then by population.
//
// A process opens an index once: the connections (with their prepared statements) are kept
// for the next search, one for each search running at the same time.
#include <string>
#include <vector>

#include "platform/map/Geocoder.h"

namespace platform::map {

class GazetteerGeocoder final : public ForwardGeocoder {
 public:
  // The index file's name, as the build writes it next to the binaries.
  static constexpr const char* kIndexFileName = "gazetteer.sqlite";

  explicit GazetteerGeocoder(std::string indexPath);

  GeocodeSearch Search(GeocodeQuery query) override;

  // The search itself, on the calling thread: for the task above, the server, tools and
  // benchmarks. Safe to call from many threads at once.
  static GeocodeAnswer SearchNow(const std::string& indexPath, const GeocodeQuery& query);

  // The FTS5 expression for folded words: every word quoted (a quote in it doubled), so that
  // the text is only ever data, and with `prefix` a prefix, except a word of one letter that
  // another word follows: the letter was typed as a word ("l'arpa", "il's").
  static std::string MatchExpression(const std::vector<std::string>& words, bool prefix);

 private:
  std::string indexPath_;
};

}  // namespace platform::map

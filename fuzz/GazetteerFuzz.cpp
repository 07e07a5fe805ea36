// Search texts typed into the app's search field, and the server's /geocode query strings,
// against a small gazetteer index the build makes once from a few countries of the real data.
// The first byte picks what runs:
//   even  the app's search: the rest is the text, with a country, a proximity and a limit
//         taken from its first bytes
//   odd   the server's /geocode: the rest is the query string
// The match expression must keep every word inside its quotes, and a search must answer no
// more places than its limit.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/map/GazetteerGeocoder.h"
#include "platform/map/GazetteerText.h"
#include "server/geo/GeocodeService.h"
#include "server/http/FormInput.h"

namespace {

using platform::map::GazetteerGeocoder;

// The expression is `"word"*` items separated by blanks, a quote inside a word doubled; a
// lone quote inside a word would let the text be read as FTS5 syntax. Reads the items back
// and compares them with the words.
void CheckExpression(const std::string& expression, const std::vector<std::string>& words, bool prefix) {
  size_t i = 0;
  for (size_t w = 0; w < words.size(); ++w) {
    const std::string& word = words[w];
    if (i > 0 && expression[i++] != ' ') abort();
    if (i >= expression.size() || expression[i++] != '"') abort();
    std::string read;
    while (true) {
      if (i >= expression.size()) abort();
      if (expression[i] == '"') {
        if (i + 1 < expression.size() && expression[i + 1] == '"') {
          read += '"';
          i += 2;
          continue;
        }
        ++i;
        break;
      }
      read += expression[i++];
    }
    if (read != word) abort();
    // A one-letter word that another word follows is a whole word.
    const bool star = prefix && (w + 1 == words.size() || platform::map::Letters(word) > 1);
    if (star && (i >= expression.size() || expression[i++] != '*')) abort();
  }
  if (i != expression.size()) abort();
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (const char c : text) {
    if (c == ' ') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if (data[0] % 2 == 1) {
    const std::string_view query(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::multimap<std::string, std::string> params;
    for (auto& [name, value] : server::FormInput::ParseUrlEncoded(query)) params.emplace(name, value);
    server::GeocodeService::Search(WM_GAZETTEER_INDEX, params);
    return 0;
  }
  FuzzedDataProvider input(data + 1, size - 1);
  platform::map::GeocodeQuery query;
  query.limit = input.ConsumeIntegralInRange<int>(-1, 60);
  query.country = input.ConsumeRandomLengthString(3);
  if (input.ConsumeBool()) {
    query.proximity = platform::map::LatLon{input.ConsumeFloatingPoint<double>(), input.ConsumeFloatingPoint<double>()};
  }
  query.text = input.ConsumeRemainingBytesAsString();
  const std::vector<std::string> words = Words(query.text);
  for (const bool prefix : {true, false})
    CheckExpression(GazetteerGeocoder::MatchExpression(words, prefix), words, prefix);
  const auto answer = GazetteerGeocoder::SearchNow(WM_GAZETTEER_INDEX, query);
  if (!answer) abort();  // the index is sound: every query must be answerable
  if (answer->size() > static_cast<size_t>(query.limit < 0 ? 0 : query.limit)) abort();
  return 0;
}

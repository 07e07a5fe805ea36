#pragma once
// How the embedded geocoder reads names, the same when the index is built and when it is
// searched: the folded words of a text, the edit distance between two words and the letter
// triples that find a mistyped word's candidates.
//
// Folding: case and diacritics go as SQLite's unicode61 tokenizer (remove_diacritics 2) folds
// them, and Arabic letter forms first meet on one letter each: the hamza seats (أ إ آ ٱ on an
// alef, ؤ, ئ), taa marbuta as haa, alef maqsura as yaa, without tatweel and vowel marks. The
// tokenizer would otherwise take a vowel mark for a word break.
#include <sqlite3.h>

#include <string>
#include <string_view>
#include <vector>

namespace platform::map {

// Every name in the index of names carries one more word: a private-use character, which the
// folding below takes out of every text (so that no name's own words and no query can hold
// it), then the name's word count and a short hash of its folded words in hexadecimal. A name
// that holds the query's words and the mark of them has those words and no others: it is the
// whole name. The hash only keeps each mark's list of names short.
inline constexpr const char* kGazetteerMark = "\xEE\x80\x80";  // U+E000
std::string GazetteerNameMark(const std::vector<std::string>& words);
// Words of at least this many letters are also looked for with one or two letters mistyped.
inline constexpr int kTypoLetters = 5;
// The key of a word in the index of words: its length in letters above this many bits.
inline constexpr int kWordLengthShift = 20;

// The text with Arabic letter forms folded and private-use characters dropped; every other
// character as it was.
std::string FoldArabicLetters(std::string_view text);

// Whether every letter of the text is of the Latin or the Arabic script: the other names a
// place has in these two are indexed.
bool IsLatinOrArabic(std::string_view text);

// The folded words of texts, through the tokenizer of one SQLite connection.
class GazetteerFolder {
 public:
  explicit GazetteerFolder(sqlite3* db);
  GazetteerFolder(const GazetteerFolder&) = delete;
  GazetteerFolder& operator=(const GazetteerFolder&) = delete;
  ~GazetteerFolder();

  bool Ok() const { return tokenizer_ != nullptr; }
  std::vector<std::string> Words(std::string_view text) const;

 private:
  struct Api;
  const Api* api_ = nullptr;
  void* tokenizer_ = nullptr;
};

// The number of code points of a UTF-8 text.
int Letters(std::string_view word);

// The edit distance of two words (insertions, deletions, substitutions and swaps of two
// neighbours, one each), or `bound + 1` as soon as it is sure to exceed `bound`.
int EditDistance(std::string_view a, std::string_view b, int bound);

// The letter triples of a word framed by '^' and '$', as the index of words lists them.
std::vector<std::string> Trigrams(std::string_view word);

}  // namespace platform::map

/*
 * Folds names and queries into words and derives from those words what the index is searched by.
 * Text goes first through FoldArabicLetters, then through SQLite's unicode61 tokenizer, which
 * GazetteerFolder obtains from its connection once, in the constructor. The mark hashes the bytes
 * of the folded words, while lengths, distances and trigrams count code points. Index and search
 * meet only if both fold and mark alike, so a change to either calls for a rebuilt index.
 */
#include "platform/map/GazetteerText.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "platform/engine/Utf8.h"

namespace platform::map {
namespace {

// One code point from `text` at `i`, moving `i` past it; a broken sequence reads as U+FFFD
// and takes its first byte, so that nothing is read past the end.
char32_t Next(std::string_view text, std::size_t& i) {
  // The loops over a text end only because each call moves `i` on, so the length must never be 0.
  const Utf8Char c = NextUtf8(text, i);
  i += c.length;
  return c.code;
}

void Append(std::string& out, char32_t cp) { AppendUtf8(out, cp); }

std::u32string CodePoints(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) out.push_back(Next(text, i));
  return out;
}

bool IsArabic(char32_t cp) {
  return (cp >= 0x0600 && cp <= 0x06FF) || (cp >= 0x0750 && cp <= 0x077F) || (cp >= 0x08A0 && cp <= 0x08FF) ||
         (cp >= 0xFB50 && cp <= 0xFDFF) || (cp >= 0xFE70 && cp <= 0xFEFF);
}

// Latin letters with their marks, and everything that is no letter at all (digits, blanks,
// punctuation, the general marks).
bool IsLatinOrNoLetter(char32_t cp) {
  return cp < 0x0250 || (cp >= 0x1E00 && cp <= 0x1EFF) || (cp >= 0x2000 && cp <= 0x206F) ||
         (cp >= 0x0300 && cp <= 0x036F) || (cp >= 0x02B0 && cp <= 0x02FF);
}

}  // namespace

std::string FoldArabicLetters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const char32_t cp = Next(text, i);
    // Decomposed letters meet the same base: alef followed by U+0653 loses that mark in the
    // default branch and equals a folded U+0622.
    switch (cp) {
      case 0x0622:  // alef with madda, hamza above, hamza below; alef wasla
      case 0x0623:
      case 0x0625:
      case 0x0671:
        Append(out, 0x0627);
        break;
      case 0x0624:  // waw with hamza
        Append(out, 0x0648);
        break;
      case 0x0626:  // yaa with hamza, alef maqsura, Farsi yeh
      case 0x0649:
      case 0x06CC:
        Append(out, 0x064A);
        break;
      case 0x0629:  // taa marbuta
        Append(out, 0x0647);
        break;
      case 0x0640:  // tatweel
        break;
      default:
        // Vowel marks, Quranic marks and the superscript alef are dropped.
        if ((cp >= 0x064B && cp <= 0x065F) || cp == 0x0670 || (cp >= 0x06D6 && cp <= 0x06ED)) break;
        // The mark's own U+E000 goes here too, so a mark must be added after folding; passed
        // through Words() it would lose its first character.
        if (cp >= 0xE000 && cp <= 0xF8FF) break;
        Append(out, cp);
    }
  }
  return out;
}

// A text without letters, even an empty one, passes; a broken sequence reads as U+FFFD, which is
// in neither set, and fails.
bool IsLatinOrArabic(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const char32_t cp = Next(text, i);
    if (!IsLatinOrNoLetter(cp) && !IsArabic(cp)) return false;
  }
  return true;
}

struct GazetteerFolder::Api {
  fts5_tokenizer tokenizer{};
};

GazetteerFolder::GazetteerFolder(sqlite3* db) {
  fts5_api* fts5 = nullptr;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &stmt, nullptr) != SQLITE_OK) return;
  // SQLite writes the FTS5 interface's address into `fts5` during the step, and only if this type
  // name matches exactly; otherwise it stays null.
  sqlite3_bind_pointer(stmt, 1, static_cast<void*>(&fts5), "fts5_api_ptr", nullptr);
  sqlite3_step(stmt);
  sqlite3_finalize(stmt);
  if (fts5 == nullptr) return;
  auto api = std::make_unique<Api>();
  void* context = nullptr;
  if (fts5->xFindTokenizer(fts5, "unicode61", &context, &api->tokenizer) != SQLITE_OK) return;
  const char* args[] = {"remove_diacritics", "2"};
  Fts5Tokenizer* tokenizer = nullptr;
  if (api->tokenizer.xCreate(context, args, 2, &tokenizer) != SQLITE_OK) return;
  // Both members are set together at the very end, so a non-null tokenizer_ implies a non-null
  // api_, on which the destructor and Words() rely.
  tokenizer_ = tokenizer;
  api_ = api.release();
}

GazetteerFolder::~GazetteerFolder() {
  // The tokenizer goes first, because its delete function is reached through api_.
  if (tokenizer_) api_->tokenizer.xDelete(static_cast<Fts5Tokenizer*>(tokenizer_));
  delete api_;
}

std::vector<std::string> GazetteerFolder::Words(std::string_view text) const {
  std::vector<std::string> words;
  if (!tokenizer_) return words;
  const std::string folded = FoldArabicLetters(text);
  const auto add = [](void* context, int /*flags*/, const char* token, int bytes, int /*start*/, int /*end*/) {
    static_cast<std::vector<std::string>*>(context)->emplace_back(token, static_cast<std::size_t>(bytes));
    return SQLITE_OK;
  };
  api_->tokenizer.xTokenize(static_cast<Fts5Tokenizer*>(tokenizer_), &words, FTS5_TOKENIZE_DOCUMENT, folded.data(),
                            static_cast<int>(folded.size()), add);
  return words;
}

// The blank keeps "ab c" apart from "a bc", and word order counts. Counts above 14 share the digit
// f. Three words give U+E000, a 3 and three hash digits; no words give the digits 0325, the low
// bits of the starting value.
std::string GazetteerNameMark(const std::vector<std::string>& words) {
  std::uint64_t hash = 14695981039346656037ULL;  // FNV-1a over the words and one blank between
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) hash = (hash ^ ' ') * 1099511628211ULL;
    for (const char c : words[i]) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string mark = kGazetteerMark;
  mark += kHex[std::min<std::size_t>(words.size(), 15)];
  for (int shift = 8; shift >= 0; shift -= 4) mark += kHex[(hash >> shift) & 0xF];  // 12 bits
  return mark;
}

int Letters(std::string_view word) {
  int n = 0;
  for (std::size_t i = 0; i < word.size(); ++n) Next(word, i);
  return n;
}

int EditDistance(std::string_view a, std::string_view b, int bound) {
  const std::u32string s = CodePoints(a);
  const std::u32string t = CodePoints(b);
  const auto n = static_cast<int>(s.size());
  const auto m = static_cast<int>(t.size());
  if (std::abs(n - m) > bound) return bound + 1;
  // Three rows of the optimal-string-alignment table: two back for a swap of neighbours.
  std::vector<int> before(static_cast<std::size_t>(m) + 1), last(before.size()), row(before.size());
  for (int j = 0; j <= m; ++j) last[static_cast<std::size_t>(j)] = j;
  for (int i = 1; i <= n; ++i) {
    row[0] = i;
    int best = row[0];
    for (int j = 1; j <= m; ++j) {
      const auto J = static_cast<std::size_t>(j);
      const int cost = s[static_cast<std::size_t>(i - 1)] == t[J - 1] ? 0 : 1;
      int d = std::min({last[J] + 1, row[J - 1] + 1, last[J - 1] + cost});
      if (i > 1 && j > 1 && s[static_cast<std::size_t>(i - 1)] == t[J - 2] &&
          s[static_cast<std::size_t>(i - 2)] == t[J - 1])
        d = std::min(d, before[J - 2] + 1);
      row[J] = d;
      best = std::min(best, d);
    }
    // Later rows cannot come back under the bound: a swap reaches two rows back, but that row's
    // minimum is at most one lower than this one's, and the swap adds one.
    if (best > bound) return bound + 1;
    // Afterwards `before` holds row i-1, `last` row i, and `row` an old buffer to overwrite.
    std::swap(before, last);
    std::swap(last, row);
  }
  return std::min(last[static_cast<std::size_t>(m)], bound + 1);
}

// "banana" gives ^ba, ban, ana, nan and na$, with the repeated ana listed once. One letter gives a
// single triple, an empty word none.
std::vector<std::string> Trigrams(std::string_view word) {
  std::u32string framed = U"^";
  framed += CodePoints(word);
  framed += U'$';
  std::vector<std::string> grams;
  for (std::size_t i = 0; i + 3 <= framed.size(); ++i) {
    std::string gram;
    for (std::size_t k = i; k < i + 3; ++k) Append(gram, framed[k]);
    if (std::find(grams.begin(), grams.end(), gram) == grams.end()) grams.push_back(std::move(gram));
  }
  return grams;
}

}  // namespace platform::map

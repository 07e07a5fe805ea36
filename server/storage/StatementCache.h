#pragma once
// The prepared statements of one connection, kept by their SQL text: the server runs the same
// few dozen statements all day, and parsing one again costs more than running it (about 30 us
// against 15 us for a check-around), time a writer would otherwise spend holding the write lock.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/engine/Result.h"

struct sqlite3;
struct sqlite3_stmt;

namespace server {

class StatementCache {
 public:
  // Shared by the cache and the Statement that borrows it, so either may go first.
  struct Entry {
    sqlite3_stmt* stmt = nullptr;
    bool inUse = false;
    bool cached = true;  // false once the cache is gone: the borrower finalizes it
  };

  // Different texts kept at most; further ones are prepared for a single use.
  static constexpr size_t kMaxStatements = 64;

  StatementCache() = default;
  ~StatementCache() { Clear(); }
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;

  // The idle cached statement for `sql`, or a newly prepared one (kept when there is room and
  // the text is not already borrowed by a statement still running). A failure when the SQL
  // does not compile.
  platform::Result<std::shared_ptr<Entry>> Borrow(sqlite3* db, std::string_view sql);
  // Finalizes the idle statements and leaves the borrowed ones to their borrowers; required
  // before the connection closes.
  void Clear();

 private:
  // Found by the text as given, without a copy of it made for the look-up.
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  std::unordered_map<std::string, std::shared_ptr<Entry>, TextHash, std::equal_to<>> entries_;
};

}  // namespace server

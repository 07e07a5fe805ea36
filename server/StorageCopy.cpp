/*
 * Brings a database to the current schema, or copies a whole SQLite file into an empty database.
 * An import checks the source's version, then works in one transaction on the target: it verifies
 * that the tables are empty, copies them in kTables order, moves PostgreSQL's id counters and
 * compares row counts before committing. Failures return false with the reason in error, and the
 * returns before Commit leave the transaction uncommitted.
 */
#include "server/StorageCopy.h"

#include <sqlite3.h>

#include <array>
#include <string_view>
#include <vector>

#include "server/Database.h"
#include "server/Schema.h"

namespace server {
namespace {

// Every table, parents before the tables that refer to them.
constexpr std::array<std::string_view, 11> kTables = {"users",           "categories", "places",       "qr_codes",
                                                      "collectibles",    "checkins",   "collected",    "orders",
                                                      "password_resets", "attempts",   "email_changes"};
// Tables whose id column hands out new ids.
constexpr std::array<std::string_view, 9> kCountedIds = {"categories",      "places",   "qr_codes",
                                                         "collectibles",    "checkins", "orders",
                                                         "password_resets", "attempts", "email_changes"};

// Returns -1 on failure, which no real count can be. A table name cannot be a bound parameter, so
// it is joined into the SQL and must come from the fixed lists above.
int64_t RowCount(Database& db, std::string_view table, std::string& error) {
  Statement st = db.Prepare("SELECT COUNT(*) FROM " + std::string(table));
  if (st.Step()) return st.Int(0);
  error = "cannot count the rows of " + std::string(table) + ": " + st.Error();
  return -1;
}

// The stored columns of an SQLite table, in order. The names come from the file's own schema
// and are quoted as identifiers where they are used.
std::vector<std::string> Columns(Database& db, std::string_view table) {
  std::vector<std::string> columns;
  Statement st = db.Prepare("SELECT name FROM pragma_table_info(?1) ORDER BY cid");
  st.Bind(1, table);
  while (st.Step()) columns.push_back(st.Text(0));
  return columns;
}

// Doubles embedded quotes, so a"b becomes "a""b" and stays one identifier.
std::string Quoted(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// Streams rows one at a time from the source into a single reused INSERT. The source's column
// names serve both sides, so the target must have the same columns; their order there does not
// matter.
bool CopyTable(Database& source, Database& target, std::string_view table, std::string& error) {
  const std::vector<std::string> columns = Columns(source, table);
  if (columns.empty()) {
    error = "the file has no table " + std::string(table);
    return false;
  }
  std::string list, marks;
  for (size_t i = 0; i < columns.size(); ++i) {
    // Columns id and name give the list "id", "name" and the marks ?1, ?2.
    list += (i ? ", " : "") + Quoted(columns[i]);
    marks += (i ? ", ?" : "?") + std::to_string(i + 1);
  }
  // Values are read with SQLite's own types, so that a number stays a number and text stays text.
  sqlite3_stmt* read = nullptr;
  // Ordering by rowid needs a table that has one; a WITHOUT ROWID table would fail to prepare.
  const std::string select = "SELECT " + list + " FROM " + std::string(table) + " ORDER BY rowid";
  if (sqlite3_prepare_v2(source.SqliteHandle(), select.c_str(), -1, &read, nullptr) != SQLITE_OK) {
    error = sqlite3_errmsg(source.SqliteHandle());
    sqlite3_finalize(read);
    return false;
  }
  Statement insert = target.Prepare("INSERT INTO " + std::string(table) + " (" + list + ") VALUES (" + marks + ")");
  bool ok = true;
  int step = SQLITE_ROW;
  while (ok && (step = sqlite3_step(read)) == SQLITE_ROW) {
    // A statement that has run must be reset before it takes new bindings.
    insert.Reset();
    for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
      // Result columns count from 0 and parameters from 1, hence c + 1 in each case.
      switch (sqlite3_column_type(read, c)) {
        case SQLITE_INTEGER:
          insert.Bind(c + 1, static_cast<int64_t>(sqlite3_column_int64(read, c)));
          break;
        case SQLITE_FLOAT:
          insert.Bind(c + 1, sqlite3_column_double(read, c));
          break;
        case SQLITE_NULL:
          insert.BindNull(c + 1);
          break;
        default: {
          const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(read, c));
          insert.Bind(c + 1, std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(read, c))));
        }
      }
    }
    ok = insert.Run();
  }
  // The loop ends on a failed insert, with ok false, or when the read stops giving rows. With ok
  // still true, anything but SQLITE_DONE is a read error, not the end of the table.
  if (ok && step != SQLITE_DONE) {
    error = "cannot read " + std::string(table) + ": " + sqlite3_errmsg(source.SqliteHandle());
    ok = false;
  } else if (!ok) {
    error = "cannot copy a row of " + std::string(table) + ": " + insert.Error();
  }
  sqlite3_finalize(read);
  return ok;
}

}  // namespace

bool StorageCopy::Migrate(const std::string& location, std::ostream& out, std::string& error) {
  Database db;
  if (!db.Open(location)) {
    error = db.Error();
    return false;
  }
  out << PrintableLocation(location) << ": schema version " << db.SchemaVersion() << "\n";
  return true;
}

bool StorageCopy::Import(const std::string& from, const std::string& to, std::ostream& out, std::string& error) {
  // CopyTable reads through the source's SQLite handle, so only an SQLite file can be the source.
  if (IsPostgresLocation(from)) {
    error = "--from names an SQLite file";
    return false;
  }
  Database source;
  // The source is opened without migrating, so an older file is refused below instead of being
  // upgraded as a side effect.
  if (!source.Open(from, /*migrate=*/false)) {
    error = "cannot open " + from + ": " + source.Error();
    return false;
  }
  const int version = source.SchemaVersion();
  if (version != Schema::kVersion) {
    error = from + " is at schema version " + std::to_string(version) + ", this server's is " +
            std::to_string(Schema::kVersion) + ": run `waymark-server migrate --db " + from + "` first";
    return false;
  }
  Database target;
  if (!target.Open(to)) {
    error = "cannot open " + PrintableLocation(to) + ": " + target.Error();
    return false;
  }
  Transaction tx(target);
  if (!tx.Ok()) {
    error = target.Error();
    return false;
  }
  // The check covers every table before the first insert, so copied rows never mix with existing
  // ones.
  for (std::string_view table : kTables) {
    const int64_t rows = RowCount(target, table, error);
    if (rows < 0) return false;
    if (rows > 0) {
      error = "the target already holds rows in " + std::string(table) + ": import only into an empty database";
      return false;
    }
  }
  for (std::string_view table : kTables) {
    if (!CopyTable(source, target, table, error)) return false;
  }
  // Rows inserted with explicit ids do not advance PostgreSQL's sequences, so a later insert could
  // reuse a taken id. With false as the last argument, setval makes the given value the next one
  // handed out: 42 after a highest id of 41, and 1 for an empty table.
  if (target.Dialect() == SqlDialect::kPostgres) {
    for (std::string_view table : kCountedIds) {
      const std::string name(table);
      Statement st = target.Prepare("SELECT setval(pg_get_serial_sequence('" + name +
                                    "', 'id'), COALESCE(MAX(id), 0) + 1, false) FROM " + name);
      if (!st.Step()) {
        error = "cannot move the id counter of " + name + ": " + st.Error();
        return false;
      }
    }
  }
  // Counts are compared before Commit, while the import can still be abandoned. A source row added
  // after its table was copied shows up here, say as 121 against 120. The loop carries on past a
  // difference so that the report lists the remaining tables too.
  bool whole = true;
  for (std::string_view table : kTables) {
    const int64_t had = RowCount(source, table, error);
    const int64_t has = RowCount(target, table, error);
    if (had < 0 || has < 0) return false;
    out << table << "\t" << had << "\t" << has << (had == has ? "" : "\tDIFFERENT") << "\n";
    whole = whole && had == has;
  }
  if (!whole) {
    error = "the row counts differ; nothing was imported";
    return false;
  }
  if (!tx.Commit()) {
    error = "cannot commit the import: " + target.Error();
    return false;
  }
  return true;
}

}  // namespace server

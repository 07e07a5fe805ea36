/*
 * Brings a database to the server's schema, or fills an empty one from an SQLite file. Import
 * first checks that the source has this server's schema version and that the target's tables are
 * empty, then copies table by table, moves PostgreSQL's id counters and compares row counts. All
 * writing to the target happens under one Transaction, committed only after the counts agree.
 * Reading goes straight through the source's sqlite3 handle, writing through Statement, so the
 * same copy serves both kinds of target.
 */
#include "server/storage/StorageCopy.h"

#include <sqlite3.h>

#include <array>
#include <string_view>
#include <vector>

#include "server/storage/Database.h"
#include "server/storage/Schema.h"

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

// A table name cannot be a bound parameter, so it is joined into the SQL; pass only names from the
// constant lists above.
platform::Result<int64_t> RowCount(Database& db, std::string_view table) {
  Statement st = db.Prepare("SELECT COUNT(*) FROM " + std::string(table));
  if (st.Step()) return st.Int(0);
  return platform::Failure("cannot count the rows of " + std::string(table) + ": " + st.Error());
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

// A quote inside the name is doubled: a"b becomes "a""b".
std::string Quoted(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

platform::Result<void> CopyTable(Database& source, Database& target, std::string_view table) {
  const std::vector<std::string> columns = Columns(source, table);
  if (columns.empty()) {
    return platform::Failure("the file has no table " + std::string(table));
  }
  // For columns id and name, list becomes "id", "name" and marks becomes ?1, ?2. Naming the
  // columns lets the target hold them in another order.
  std::string list, marks;
  for (size_t i = 0; i < columns.size(); ++i) {
    list += (i ? ", " : "") + Quoted(columns[i]);
    marks += (i ? ", ?" : "?") + std::to_string(i + 1);
  }
  // Values are read with SQLite's own types, so that a number stays a number and text stays text.
  sqlite3_stmt* read = nullptr;
  // Needs a table with a rowid; one declared WITHOUT ROWID would fail to prepare here.
  const std::string select = "SELECT " + list + " FROM " + std::string(table) + " ORDER BY rowid";
  if (sqlite3_prepare_v2(source.SqliteHandle(), select.c_str(), -1, &read, nullptr) != SQLITE_OK) {
    platform::Failure failure(sqlite3_errmsg(source.SqliteHandle()));
    sqlite3_finalize(read);
    return failure;
  }
  Statement insert = target.Prepare("INSERT INTO " + std::string(table) + " (" + list + ") VALUES (" + marks + ")");
  bool ok = true;
  int step = SQLITE_ROW;
  // ok is tested first, so a refused insert ends the loop with step still at SQLITE_ROW. Below, ok
  // false therefore means the write failed, and ok true with anything but SQLITE_DONE means the
  // read did.
  while (ok && (step = sqlite3_step(read)) == SQLITE_ROW) {
    insert.Reset();
    for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
      // Asked for each value, not once per column: SQLite lets rows of one column hold different
      // types.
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
          // The pointer holds only until the next step of read, so the row is inserted before the
          // loop moves on.
          const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(read, c));
          insert.Bind(c + 1, std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(read, c))));
        }
      }
    }
    ok = insert.Run();
  }
  platform::Result<void> copied;
  if (ok && step != SQLITE_DONE) {
    copied = platform::Failure("cannot read " + std::string(table) + ": " + sqlite3_errmsg(source.SqliteHandle()));
  } else if (!ok) {
    copied = platform::Failure("cannot copy a row of " + std::string(table) + ": " + insert.Error());
  }
  // After the messages are built, because finalizing may change the connection's last error.
  sqlite3_finalize(read);
  return copied;
}

}  // namespace

// Opening does the schema work; what is left is to read back the version and print it.
platform::Result<void> StorageCopy::Migrate(const std::string& location, std::ostream& out) {
  Database db;
  if (auto opened = db.Open(location); !opened) return opened;
  const platform::Result<int> version = db.SchemaVersion();
  if (!version) return platform::Failure(version.error());
  out << PrintableLocation(location) << ": schema version " << *version << "\n";
  return {};
}

platform::Result<void> StorageCopy::Import(const std::string& from, const std::string& to, std::ostream& out) {
  if (IsPostgresLocation(from)) {
    return platform::Failure("--from names an SQLite file");
  }
  Database source;
  // Without migrating, so an import leaves the schema of the source file as it was; an older one
  // is refused below.
  if (auto opened = source.Open(from, /*migrate=*/false); !opened) {
    return platform::Failure("cannot open " + from + ": " + opened.error());
  }
  const platform::Result<int> version = source.SchemaVersion();
  if (!version) return platform::Failure("cannot read " + from + ": " + version.error());
  // Equal versions are what lets the source's column names be used in the target's INSERT.
  if (*version != Schema::kVersion) {
    return platform::Failure(from + " is at schema version " + std::to_string(*version) + ", this server's is " +
                             std::to_string(Schema::kVersion) + ": run `waymark-server migrate --db " + from +
                             "` first");
  }
  Database target;
  if (auto opened = target.Open(to); !opened) {
    return platform::Failure("cannot open " + PrintableLocation(to) + ": " + opened.error());
  }
  Transaction tx(target);
  if (!tx.Ok()) {
    return platform::Failure(tx.Error());
  }
  // Every table is checked before the first row is written, so existing data is never mixed with
  // copied rows.
  for (std::string_view table : kTables) {
    const platform::Result<int64_t> rows = RowCount(target, table);
    if (!rows) return platform::Failure(rows.error());
    if (*rows > 0) {
      return platform::Failure("the target already holds rows in " + std::string(table) +
                               ": import only into an empty database");
    }
  }
  // In the order of kTables: a row's foreign keys need their parent rows to be there already.
  for (std::string_view table : kTables) {
    if (auto copied = CopyTable(source, target, table); !copied) return copied;
  }
  // Rows inserted with explicit ids do not advance a PostgreSQL sequence, and the next new row
  // would collide with a copied id. With false as its last argument, setval makes the given number
  // the next one handed out: a highest id of 41 gives 42, an empty table gives 1. SQLite needs no
  // such step, as it picks new ids from the table itself.
  if (target.Dialect() == SqlDialect::kPostgres) {
    for (std::string_view table : kCountedIds) {
      const std::string name(table);
      Statement st = target.Prepare("SELECT setval(pg_get_serial_sequence('" + name +
                                    "', 'id'), COALESCE(MAX(id), 0) + 1, false) FROM " + name);
      // The counter moves only when the SELECT is stepped; preparing it does nothing.
      if (!st.Step()) {
        return platform::Failure("cannot move the id counter of " + name + ": " + st.Error());
      }
    }
  }
  bool whole = true;
  for (std::string_view table : kTables) {
    const platform::Result<int64_t> had = RowCount(source, table);
    const platform::Result<int64_t> has = RowCount(target, table);
    if (!has) return platform::Failure(has.error());
    if (!had) return platform::Failure(had.error());
    out << table << "\t" << *had << "\t" << *has << (*had == *has ? "" : "\tDIFFERENT") << "\n";
    // A difference does not stop the loop, so the operator sees the counts of all tables before
    // the import fails.
    whole = whole && *had == *has;
  }
  if (!whole) {
    return platform::Failure("the row counts differ; nothing was imported");
  }
  if (!tx.Commit()) {
    return platform::Failure("cannot commit the import: " + tx.Error());
  }
  return {};
}

}  // namespace server

#pragma once
// The operator's commands that move storage: `migrate` brings a database to the server's
// schema, `import` copies an SQLite file into an empty database (PostgreSQL, usually) and
// checks that every table arrived whole.
#include <ostream>
#include <string>

#include "platform/engine/Result.h"

namespace server {

class StorageCopy {
 public:
  // Creates or updates the schema at `location`; prints the version reached.
  static platform::Result<void> Migrate(const std::string& location, std::ostream& out);
  // Copies every row of the SQLite file `from` into `to`, which must hold no rows yet, in one
  // transaction: ids are kept, and the counters that hand out new ids continue after them.
  // Prints each table's row count in both; any difference undoes the whole copy.
  static platform::Result<void> Import(const std::string& from, const std::string& to, std::ostream& out);
};

}  // namespace server

#pragma once
// The `waymark-server` command line, read by the settings parser the app uses too: serve
// (flags, or WAYMARK_SERVER_* environment variables of the same meaning; flags win),
// `qr --db LOCATION --out DIR`, `migrate --db LOCATION` or `import --from SQLITE --db LOCATION`.
#include <string>
#include <vector>

#include "server/core/ServerOptions.h"

namespace server {

struct CommandLine {
  enum class Mode { kServe, kQr, kMigrate, kImport, kHelp, kVersion };
  Mode mode = Mode::kServe;
  ServerOptions options;
  std::string qrOutDir;
  std::string importFrom;  // import: the SQLite file to copy
  std::string dayZone;     // serve: the zone days are counted in; empty keeps the process's TZ
  std::string error;       // non-empty: the arguments were refused

  // `args` excludes the program name. `getenv` is the environment lookup (tests pass their own).
  static CommandLine Parse(const std::vector<std::string>& args, const std::function<const char*(const char*)>& getenv);
  // The synopsis; `full` adds the notes and a line per flag (for --help).
  static std::string Usage(bool full = true);
};

}  // namespace server

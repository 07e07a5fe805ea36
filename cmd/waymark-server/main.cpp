// waymark-server: the reference backend on SQLite or PostgreSQL; `waymark-server qr` prints QR
// codes, `migrate` and `import` prepare a database for it.
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "server/core/CivilTime.h"
#include "server/core/CommandLine.h"
#include "server/core/WaymarkServer.h"
#include "server/media/QrExporter.h"
#include "server/storage/StorageCopy.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  server::CommandLine cl = server::CommandLine::Parse(args, [](const char* name) { return std::getenv(name); });
  if (!cl.error.empty()) {
    std::cerr << "waymark-server: " << cl.error << "\n" << server::CommandLine::Usage(false);
    return 2;
  }
  if (cl.mode == server::CommandLine::Mode::kHelp) {
    std::cout << server::CommandLine::Usage();
    return 0;
  }
  if (cl.mode == server::CommandLine::Mode::kVersion) {
    std::cout << "waymark-server " << WAYMARK_VERSION << "\n";
    return 0;
  }
  if (cl.mode == server::CommandLine::Mode::kQr) {
    if (auto exported = server::QrExporter::Export(cl.options.dbPath, cl.qrOutDir, std::cout); !exported) {
      std::cerr << "waymark-server qr: " << exported.error() << "\n";
      return 1;
    }
    return 0;
  }
  if (cl.mode == server::CommandLine::Mode::kMigrate || cl.mode == server::CommandLine::Mode::kImport) {
    const bool migrate = cl.mode == server::CommandLine::Mode::kMigrate;
    const platform::Result<void> done = migrate
                                            ? server::StorageCopy::Migrate(cl.options.dbPath, std::cout)
                                            : server::StorageCopy::Import(cl.importFrom, cl.options.dbPath, std::cout);
    if (!done) {
      std::cerr << "waymark-server " << (migrate ? "migrate" : "import") << ": " << done.error() << "\n";
      return 1;
    }
    return 0;
  }

  // Before any thread starts: the zone is the process's TZ, read by every request.
  if (!cl.dayZone.empty()) {
    if (auto zone = server::UseDayZone(cl.dayZone); !zone) {
      std::cerr << "waymark-server: " << zone.error() << "\n";
      return 2;
    }
  }
  // Block the stop signals before any thread starts, so only the wait below receives them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  // The database, its WAL, the outbox and the photos hold ids, hashes and addresses: files
  // this process creates are its user's alone (0600, folders 0700).
  ::umask(077);
  // Each connection is a descriptor: the common soft limit of 1,024 would lock clients out
  // long before the server's own cap of connections. Raised as far as the hard limit allows.
  rlimit files{};
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
  }
  server::WaymarkServer app(cl.options);
  if (auto started = app.Start(); !started) {
    std::cerr << "waymark-server: " << started.error() << "\n";
    return 1;
  }
  std::cout << "waymark-server listening on " << app.BaseUrl() << std::endl;

  int received = 0;
  sigwait(&stopSignals, &received);
  app.Stop();
  return 0;
}

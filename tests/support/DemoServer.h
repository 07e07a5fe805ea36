#pragma once
// The reference server with its demo data, in this process, on a loopback port the system
// picks. Its database and pictures live in a scratch folder of its own, on the storage the
// tests of this process run on (an SQLite file there, or a fresh PostgreSQL schema with
// WAYMARK_TEST_STORAGE=postgres); it stops and removes the folder when it goes.
#include <filesystem>
#include <memory>
#include <string>

#include "platform/engine/Result.h"
#include "server/core/ServerOptions.h"
#include "server/core/WaymarkServer.h"
#include "tests/server/TestStorage.h"

namespace testsupport {

class DemoServer {
 public:
  // `prefix` names the scratch folder under the system's temporary folder, for a person
  // looking for what a case left behind.
  explicit DemoServer(const std::string& prefix = "wm-demo-server");
  ~DemoServer();
  DemoServer(const DemoServer&) = delete;
  DemoServer& operator=(const DemoServer&) = delete;

  // What it starts with: any free port, the demo data, the data folder in its own folder and
  // the database there unless a case names one. A case sets the rest (clock, threads, base
  // map, limits) before Start.
  server::ServerOptions options;

  // Makes the storage (the SQLite file's place, or a fresh PostgreSQL schema) unless a case
  // named one, so that its location is known before the server starts: for a case that
  // skips without it, or a process forked to read it. A failure is a storage this machine
  // does not have (PostgreSQL asked for and not given).
  platform::Result<void> PrepareStorage();
  // Starts the server (again after Stop, on the same storage), preparing the storage first.
  // On failure, Unavailable() tells a storage this machine does not have (the case is
  // skipped) from a server that failed.
  platform::Result<void> Start();
  bool Unavailable() const { return unavailable_; }
  // Stops the server; the folder stays until the fixture goes.
  void Stop();

  bool Running() const { return server_ != nullptr; }
  server::WaymarkServer& Server() { return *server_; }
  server::WaymarkServer* operator->() { return server_.get(); }
  const server::WaymarkServer* operator->() const { return server_.get(); }
  const std::filesystem::path& Folder() const { return folder_; }
  // Where the server keeps its data once started, also while it is stopped between starts:
  // an SQLite file's path or a postgresql:// URL.
  const std::string& Database() const { return options.dbPath; }
  int Port() const { return server_->Port(); }
  std::string BaseUrl() const { return server_->BaseUrl(); }
  std::string ProbeUrl() const { return server_->ProbeUrl(); }

 private:
  std::filesystem::path folder_;
  // Declared before the server, so a PostgreSQL schema is dropped only after it has stopped.
  server::testing::TestStorage storage_;
  std::unique_ptr<server::WaymarkServer> server_;
  bool unavailable_ = false;
};

}  // namespace testsupport

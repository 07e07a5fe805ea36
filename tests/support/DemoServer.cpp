/*
 * Runs a WaymarkServer over a scratch folder and storage that outlast each Stop, and removes the
 * folder only on destruction, once the server has stopped.
 */
#include "tests/support/DemoServer.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace testsupport {

DemoServer::DemoServer(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  // mkdtemp overwrites the six X's in place, so pattern then holds the real folder name.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a scratch folder for the server");
  folder_ = pattern;
  options.port = 0;
  options.seedDemo = true;
  options.dbPath.clear();
  options.dataDir = (folder_ / "data").string();
}

DemoServer::~DemoServer() {
  Stop();
  // With an error_code, a failed removal is ignored instead of throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(folder_, ec);
}

platform::Result<void> DemoServer::PrepareStorage() {
  // Filled by an earlier start or by the caller; either way no storage is created.
  if (!options.dbPath.empty()) return {};
  auto created = storage_.Create((folder_ / "waymark.db").string());
  if (!created) return platform::Failure(created.error());
  options.dbPath = std::move(*created);
  return {};
}

platform::Result<void> DemoServer::Start() {
  Stop();  // a second start is a restart on the same storage
  unavailable_ = false;
  if (auto prepared = PrepareStorage(); !prepared) {
    unavailable_ = true;
    return prepared;
  }
  auto started = std::make_unique<server::WaymarkServer>(options);
  // On failure server_ stays null and unavailable_ false, which tells this from failed storage.
  if (auto serving = started->Start(); !serving) return serving;
  server_ = std::move(started);
  return {};
}

void DemoServer::Stop() {
  if (!server_) return;
  server_->Stop();
  server_.reset();
}

}  // namespace testsupport

#include "server/MediaStore.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "server/Crypto.h"

namespace server {

namespace fs = std::filesystem;

bool MediaStore::Open(const std::string& dataDir, std::string& error) {
  std::error_code ec;
  fs::path folder = fs::path(dataDir) / "media";
  fs::create_directories(folder, ec);
  if (ec) {
    error = "cannot create the data folder " + folder.string() + ": " + ec.message();
    return false;
  }
  folder_ = folder.string();
  return true;
}

// With no slash, and no dot before the extension, a name cannot lead out of the folder or match a
// temporary file. The shortest that passes has five characters, like "a.png".
bool MediaStore::IsStoredName(std::string_view name) {
  if (name.size() < 5 || name.size() > 96 || name.substr(name.size() - 4) != ".png") return false;
  for (char c : name.substr(0, name.size() - 4)) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return name[0] != '-' && name[0] != '_';
}

std::optional<std::string> MediaStore::StoreNew(std::string_view prefix, std::string_view bytes) {
  std::string name = std::string(prefix) + "_" + Crypto::RandomHex(16) + ".png";
  if (!IsStoredName(name) || !WriteAtomically(name, bytes)) return std::nullopt;
  return name;
}

// Neither checks the quota nor adjusts used_; the next recount picks the file up. An existing file
// of that name is replaced.
bool MediaStore::WriteNamed(const std::string& name, const std::vector<uint8_t>& bytes) {
  if (!IsStoredName(name)) return false;
  return WriteAtomically(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool MediaStore::WriteAtomically(const std::string& name, std::string_view bytes) {
  fs::path target = fs::path(folder_) / name;
  fs::path temp = fs::path(folder_) / ("." + name + "." + Crypto::RandomHex(4) + ".tmp");
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.good()) return false;
  }
  std::error_code ec;
  fs::rename(temp, target, ec);
  if (ec) {
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

bool MediaStore::Exists(const std::string& name) const {
  std::error_code ec;
  return IsStoredName(name) && fs::is_regular_file(fs::path(folder_) / name, ec);
}

std::optional<std::string> MediaStore::Read(const std::string& name) const {
  if (!IsStoredName(name)) return std::nullopt;
  std::ifstream in(fs::path(folder_) / name, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

void MediaStore::Remove(const std::string& name) {
  if (!IsStoredName(name)) return;
  std::error_code ec;
  fs::remove(fs::path(folder_) / name, ec);
}

}  // namespace server

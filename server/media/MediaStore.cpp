#include "server/media/MediaStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <system_error>

#include "platform/engine/RegularFile.h"
#include "server/accounts/Crypto.h"

namespace server {

namespace fs = std::filesystem;

platform::Result<void> MediaStore::Open(const std::string& dataDir) {
  std::error_code ec;
  fs::path folder = fs::path(dataDir) / "media";
  fs::create_directories(folder, ec);
  if (ec) {
    return platform::Failure("cannot create the data folder " + folder.string() + ": " + ec.message());
  }
  folder_ = folder.string();
  std::lock_guard lock(recount_);
  counted_ = {};
  RecountIfStale();
  return {};
}

// Called with recount_ held.
void MediaStore::RecountIfStale() {
  const auto now = std::chrono::steady_clock::now();
  if (counted_ != std::chrono::steady_clock::time_point{} && now - counted_ < recountEvery_) return;
  std::error_code ec;
  std::uint64_t used = 0;
  for (const auto& entry : fs::directory_iterator(folder_, ec))
    if (entry.is_regular_file(ec)) used += entry.file_size(ec);
  used_ = used;
  counted_ = now;
}

bool MediaStore::HasRoomFor(std::size_t bytes) {
  {
    std::lock_guard lock(recount_);
    RecountIfStale();
  }
  return used_.load() + bytes <= quota_;
}

bool MediaStore::IsStoredName(std::string_view name) {
  if (name.size() < 5 || name.size() > 96 || name.substr(name.size() - 4) != ".png") return false;
  for (char c : name.substr(0, name.size() - 4)) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return name[0] != '-' && name[0] != '_';
}

std::optional<std::string> MediaStore::StoreNew(std::string_view prefix, std::string_view bytes) {
  // Taken before the write, so that uploads at once cannot all pass the check together; the
  // recount waits for no write, so a file being written is counted once it is in the folder.
  {
    std::lock_guard lock(recount_);
    RecountIfStale();
  }
  const std::uint64_t before = used_.fetch_add(bytes.size());
  if (before + bytes.size() > quota_) {
    used_.fetch_sub(bytes.size());
    return std::nullopt;
  }
  std::string name = std::string(prefix) + "_" + Crypto::RandomHex(16) + ".png";
  if (!IsStoredName(name) || !WriteAtomically(name, bytes)) {
    used_.fetch_sub(bytes.size());
    return std::nullopt;
  }
  return name;
}

bool MediaStore::WriteNamed(const std::string& name, const std::vector<uint8_t>& bytes) {
  if (!IsStoredName(name)) return false;
  return WriteAtomically(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool MediaStore::WriteAtomically(const std::string& name, std::string_view bytes) {
  fs::path target = fs::path(folder_) / name;
  fs::path temp = fs::path(folder_) / ("." + name + "." + Crypto::RandomHex(4) + ".tmp");
  {
    // A new file of our own, never one that something else placed (a link) under that name.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    size_t written = 0;
    while (written < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
      if (n <= 0) break;
      written += static_cast<size_t>(n);
    }
    // On disk before the request that stored it is answered, as the database rows naming it are.
    const bool synced = written == bytes.size() && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!synced || !closed) {
      std::error_code ignored;
      fs::remove(temp, ignored);
      return false;
    }
  }
  std::error_code ec;
  fs::rename(temp, target, ec);
  if (ec) {
    fs::remove(temp, ec);
    return false;
  }
  // The new name itself lives in the folder: synced too, or a power cut could lose the file.
  const int dir = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool dirSynced = dir >= 0 && ::fsync(dir) == 0;
  if (dir >= 0) ::close(dir);
  if (!dirSynced) fs::remove(target, ec);
  return dirSynced;
}

// A link in the folder is not ours: following one would serve whatever file it points at.
bool MediaStore::Exists(const std::string& name) const {
  std::error_code ec;
  return IsStoredName(name) && fs::is_regular_file(fs::symlink_status(fs::path(folder_) / name, ec));
}

std::optional<std::string> MediaStore::Read(const std::string& name) const {
  if (!IsStoredName(name)) return std::nullopt;
  const fs::path path = fs::path(folder_) / name;
  auto bytes = platform::ReadRegularFile(path.string(), std::numeric_limits<std::uint64_t>::max());
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

void MediaStore::Remove(const std::string& name) {
  if (!IsStoredName(name)) return;
  std::error_code ec;
  const fs::path file = fs::path(folder_) / name;
  const std::uintmax_t size = fs::file_size(file, ec);
  if (fs::remove(file, ec) && size != static_cast<std::uintmax_t>(-1)) used_.fetch_sub(size);
}

}  // namespace server

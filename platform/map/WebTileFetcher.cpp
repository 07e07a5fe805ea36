#include "platform/map/WebTileFetcher.h"

#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/engine/ImageCodec.h"
#include "platform/engine/NumberText.h"
#include "platform/engine/Task.h"
#include "platform/web/WebRequest.h"

namespace platform::map {
namespace {

// Tiles older than this are fetched again, so a changed map reaches the user in time.
constexpr auto kKeptFor = std::chrono::hours(24 * 7);

std::optional<Result<TexturePtr>> FromWeb(const web::WebRequest& request) {
  if (!request.IsDone()) return std::nullopt;
  if (request.GetResult() != web::WebRequest::Result::Success) return Failure(request.Error());
  TexturePtr texture = request.Texture();
  if (!texture) return Failure("tile is no PNG or JPEG picture");
  return texture;
}

// The picture kept for a tile, when there is a fresh one that decodes.
TexturePtr ReadKept(const std::string& path) {
  std::error_code error;
  const auto written = std::filesystem::last_write_time(path, error);
  if (error || std::filesystem::file_time_type::clock::now() - written > kKeptFor) return nullptr;
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty()) return nullptr;
  Result<Texture> decoded = DecodeImage(bytes);
  if (!decoded) return nullptr;
  return std::make_shared<const Texture>(std::move(*decoded));
}

// Written beside the file and renamed into place: a reader never sees half a tile.
void Keep(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
  const std::string partial = path + "." + std::to_string(::getpid()) + ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
      std::filesystem::remove(partial, error);
      return;
    }
  }
  std::filesystem::rename(partial, path, error);
  if (error) std::filesystem::remove(partial, error);
}

}  // namespace

std::string TileDiskFolder(const std::string& source) {
  std::string name;
  for (char c : source)
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') name += c;
  if (name.empty()) name = "default";
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache != nullptr && cache[0] == '/') return std::string(cache) + "/waymark/tiles/" + name;
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') return {};
  return std::string(home) + "/.cache/waymark/tiles/" + name;
}

std::string TileDiskPath(const std::string& folder, const std::string& url) {
  std::string_view rest = url;
  if (const auto scheme = rest.find("://"); scheme != std::string_view::npos) {
    rest.remove_prefix(scheme + 3);
    const auto path = rest.find('/');
    rest.remove_prefix(path == std::string_view::npos ? rest.size() : path);
  }
  // FNV-1a: the name is only for finding the file again, never read back into a URL.
  std::uint64_t hash = 0xCBF29CE484222325ULL;
  for (char c : rest) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001B3ULL;
  }
  const std::string file = HexText(hash, 16) + ".tile";
  return folder + "/" + file.substr(0, 2) + "/" + file;
}

TileFetcher WebTileFetcher(std::string diskFolder) {
  if (diskFolder.empty()) {
    return [](const std::string& url) -> TileFetchPoll {
      std::shared_ptr<web::WebRequest> request = web::WebRequest::GetTexture(url);
      request->Send();
      return [request]() { return FromWeb(*request); };
    };
  }
  return [diskFolder](const std::string& url) -> TileFetchPoll {
    // First the disk, off the main thread; on a miss the web, and what it brings is kept.
    struct Fetch {
      std::string url, path;
      Task<TexturePtr> kept;
      std::shared_ptr<web::WebRequest> request;
    };
    auto fetch = std::make_shared<Fetch>();
    fetch->url = url;
    fetch->path = TileDiskPath(diskFolder, url);
    fetch->kept = Task<TexturePtr>::Start([path = fetch->path] { return ReadKept(path); });
    return [fetch]() -> std::optional<Result<TexturePtr>> {
      if (!fetch->request) {
        if (!fetch->kept.IsDone()) return std::nullopt;
        if (TexturePtr texture = fetch->kept.Take()) return texture;
        fetch->request = web::WebRequest::GetTexture(fetch->url);
        fetch->request->Send();
      }
      auto outcome = FromWeb(*fetch->request);
      if (outcome && *outcome) {
        // The write runs on its own; nothing waits for it.
        Task<void>::Start([path = fetch->path, bytes = fetch->request->Bytes()] { Keep(path, bytes); });
      }
      return outcome;
    };
  };
}

}  // namespace platform::map

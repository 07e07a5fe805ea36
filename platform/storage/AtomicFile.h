#pragma once
// Replaces a file's content so that a crash at any moment leaves either the old or the new
// content on disk, never a mix or nothing.
#include <filesystem>
#include <string_view>

#include "platform/engine/Result.h"

namespace platform::storage {

class AtomicFile {
 public:
  // Writes `content` to a temporary file beside `path` (readable by the owner only),
  // flushes it to disk, renames it over `path` and flushes the folder. A temporary file
  // left over by an earlier crash is reused; on failure it is removed and `path` is
  // unchanged.
  static Result<void> Write(const std::filesystem::path& path, std::string_view content);

  // The temporary file that Write uses for `path`.
  static std::filesystem::path TemporaryFor(const std::filesystem::path& path);
};

}  // namespace platform::storage

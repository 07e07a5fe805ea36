#pragma once
// Reads a file whole, but only a regular file: a FIFO or a device (/dev/zero, a terminal) would
// hold the reader up or feed it without end, so neither is opened for reading, and no file
// larger than the caller's cap is read into memory. The server's stored files follow no link
// either, so a name planted in its folder never reaches outside it; a file a user names on
// the command line may be a link, as a managed dotfile often is.
#include <cstdint>
#include <string>

#include "platform/engine/Result.h"

namespace platform {

enum class FileLinks { kFollow, kRefuse };

// The file's bytes, or a failure that names the path and says why: missing or unreadable, a
// link where links are refused, no regular file, longer than `maxBytes`, or cut short.
Result<std::string> ReadRegularFile(const std::string& path, std::uint64_t maxBytes,
                                    FileLinks links = FileLinks::kRefuse);

}  // namespace platform

#pragma once
// Reads a stored file whole, but only a regular file at that very path: no link is followed and
// a FIFO or device cannot hold the reader up, so a planted name never reaches outside the folder
// or blocks a worker.
#include <cstdint>
#include <optional>
#include <string>

namespace server {

// The file's bytes, or nothing when it is missing, no regular file, longer than `maxBytes` or
// cannot be read whole.
std::optional<std::string> ReadRegularFile(const std::string& path, std::uint64_t maxBytes);

}  // namespace server

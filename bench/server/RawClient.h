#pragma once
// Loopback connections made by hand, for clients that misbehave in ways an HTTP library will
// not: headers or bodies left unfinished, answers left unread.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace bench {

// A connection from the loopback source 127.0.1.1 .. 127.0.1.64 picked by `sourceIndex`, so
// that a cap per client address is not what is measured; -1 when it cannot be made.
inline int ConnectFrom(int sourceIndex, int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_in source{};
  source.sin_family = AF_INET;
  source.sin_addr.s_addr = htonl(0x7F000100u + 1u + static_cast<unsigned>(sourceIndex % 64));
  if (::bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0) {
    ::close(fd);
    return -1;
  }
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(static_cast<uint16_t>(port));
  target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
    ::close(fd);
    return -1;
  }
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

inline bool SendAll(int fd, const std::string& data) {
  size_t sent = 0;
  while (sent < data.size()) {
    ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// Reads until the answer's blank line and its Content-Length worth of body, or the wait ends.
inline bool ReadAnswer(int fd, std::chrono::milliseconds wait) {
  using Clock = std::chrono::steady_clock;
  std::string got;
  auto end = Clock::now() + wait;
  char buf[4096];
  while (Clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (::poll(&p, 1, static_cast<int>(std::max<long long>(left, 1))) <= 0) continue;
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return false;
    got.append(buf, static_cast<size_t>(n));
    size_t headEnd = got.find("\r\n\r\n");
    if (headEnd == std::string::npos) continue;
    size_t lengthAt = got.find("Content-Length: ");
    if (lengthAt == std::string::npos || lengthAt > headEnd) return true;
    size_t length = std::strtoul(got.c_str() + lengthAt + 16, nullptr, 10);
    if (got.size() >= headEnd + 4 + length) return true;
  }
  return false;
}

}  // namespace bench

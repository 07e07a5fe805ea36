#pragma once
// Requests of one kind per client address, counted in this process's memory (a flood must
// not cost a database write): each address has a bucket of `burst` requests that refills at
// `perSecond`; a request finding it empty is refused. IPv6 clients are counted per /64, the
// block one subscriber is given.
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

class AddressRate {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  AddressRate(double perSecond, double burst, Clock clock = {});
  // Takes one request from `address`'s bucket; false when it is empty.
  bool Allow(const std::string& address);

  // The key an address is counted under: IPv4 as it is, IPv6 by its first 64 bits.
  static std::string Key(const std::string& address);

 private:
  struct Bucket {
    double tokens;
    std::chrono::steady_clock::time_point at;
  };
  // Forgets buckets that have refilled, once the table grows large.
  void Prune(std::chrono::steady_clock::time_point now);

  double perSecond_;
  double burst_;
  Clock clock_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
  std::chrono::steady_clock::time_point pruned_{};
};

}  // namespace server

/*
 * Limits requests with one token bucket per client key. No timer runs: Allow works out the refill
 * from the time since the bucket was last used, then spends a token or refuses. Allow also starts
 * the sweep of a large table, under the same lock.
 */
#include "server/http/AddressRate.h"

#include <algorithm>
#include <boost/asio/ip/address.hpp>

namespace server {

namespace {
constexpr size_t kPruneAbove = 100000;
}  // namespace

// A request costs a whole token, so a burst below 1 would refuse everyone.
AddressRate::AddressRate(double perSecond, double burst, Clock clock)
    : perSecond_(perSecond), burst_(std::max(1.0, burst)), clock_(std::move(clock)) {
  if (!clock_) clock_ = [] { return std::chrono::steady_clock::now(); };
}

std::string AddressRate::Key(const std::string& address) {
  boost::system::error_code ec;
  const boost::asio::ip::address parsed = boost::asio::ip::make_address(address, ec);
  if (ec || !parsed.is_v6()) return address;
  const boost::asio::ip::address_v6 v6 = parsed.to_v6();
  // An IPv4 client seen through an IPv6 socket shares the bucket of its plain IPv4 form.
  if (v6.is_v4_mapped()) return boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, v6).to_string();
  boost::asio::ip::address_v6::bytes_type bytes = v6.to_bytes();
  std::fill(bytes.begin() + 8, bytes.end(), 0);
  return boost::asio::ip::address_v6(bytes).to_string() + "/64";
}

bool AddressRate::Allow(const std::string& address) {
  const auto now = clock_();
  const std::string key = Key(address);
  std::lock_guard lock(mutex_);
  // The sweep is bounded in time too: a table full of active addresses is swept once a
  // second, not on every request.
  if (buckets_.size() > kPruneAbove && now - pruned_ >= std::chrono::seconds(1)) {
    Prune(now);
    pruned_ = now;
  }
  auto [it, fresh] = buckets_.try_emplace(key, Bucket{burst_, now});
  Bucket& bucket = it->second;
  if (!fresh) {
    const double seconds = std::chrono::duration<double>(now - bucket.at).count();
    // With 2 per second, a burst of 10 and 0.5 tokens left, three seconds give 6.5.
    bucket.tokens = std::min(burst_, bucket.tokens + std::max(0.0, seconds) * perSecond_);
    bucket.at = now;
  }
  if (bucket.tokens < 1.0) return false;
  bucket.tokens -= 1.0;
  return true;
}

void AddressRate::Prune(std::chrono::steady_clock::time_point now) {
  for (auto it = buckets_.begin(); it != buckets_.end();) {
    const double seconds = std::chrono::duration<double>(now - it->second.at).count();
    // A full bucket equals a new one, so forgetting it changes no answer.
    if (it->second.tokens + seconds * perSecond_ >= burst_) {
      it = buckets_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace server

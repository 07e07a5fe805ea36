#pragma once
// The crowd the load benchmarks play: phone accounts put straight into the server's database
// (hashing passwords is not what they measure), and the demo's QR places and collectibles
// for the phones to visit.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/Crypto.h"
#include "server/Database.h"

namespace bench {

struct Spot {
  int64_t id = 0;
  double lat = 0, lng = 0;
  std::string qr;  // empty for a collectible
};

struct PhoneCrowd {
  std::vector<std::string> users;  // their ids, "phone<N>@load.test" each
  std::vector<Spot> places, collectibles;
};

// Adds `phones` accounts to the database at `location` and reads the places back; nothing
// with `error` when the database refuses, or the demo seed left nothing to visit.
inline std::optional<PhoneCrowd> MakePhoneCrowd(const std::string& location, int phones, std::string& error) {
  server::Database db;
  if (!db.Open(location)) {
    error = db.Error();
    return std::nullopt;
  }
  PhoneCrowd crowd;
  const auto hash = server::Crypto::HashPassword("phone-password");
  server::Transaction tx(db);
  server::Statement insert = db.Prepare(
      "INSERT INTO users (id, email, password_hash, created_at, updated_at) VALUES (?1, ?2, ?3, 'now', 'now')");
  for (int i = 0; i < phones; ++i) {
    crowd.users.push_back(server::Crypto::RandomHex(16));
    insert.Reset();
    insert.Bind(1, crowd.users.back()).Bind(2, "phone" + std::to_string(i) + "@load.test").Bind(3, *hash);
    if (!insert.Run()) {
      error = "cannot add the phones' accounts: " + insert.Error();
      return std::nullopt;
    }
  }
  if (!tx.Commit()) {
    error = "cannot add the phones' accounts: " + db.Error();
    return std::nullopt;
  }
  server::Statement st =
      db.Prepare("SELECT p.id, p.lat, p.lng, q.code FROM places p JOIN qr_codes q ON q.place_id = p.id");
  while (st.Step()) crowd.places.push_back({st.Int(0), st.Real(1), st.Real(2), st.Text(3)});
  server::Statement ks = db.Prepare("SELECT id, lat, lng FROM collectibles");
  while (ks.Step()) crowd.collectibles.push_back({ks.Int(0), ks.Real(1), ks.Real(2), ""});
  if (crowd.places.empty() || crowd.collectibles.empty()) {
    error = "the demo seed left no places or collectibles";
    return std::nullopt;
  }
  return crowd;
}

}  // namespace bench

#include "server/storage/Schema.h"

#include <array>
#include <string>
#include <string_view>

#include "server/storage/StorageConnection.h"

namespace server {
namespace {

// Migration N brings a database from version N-1 to N. Never edit a published one: add the
// next, for both storages.
constexpr std::array<std::string_view, Schema::kVersion> kSqliteMigrations = {
    R"sql(
CREATE TABLE users (
  id TEXT PRIMARY KEY,
  email TEXT NOT NULL UNIQUE COLLATE NOCASE,
  password_hash TEXT NOT NULL,
  firstname TEXT NOT NULL DEFAULT '',
  surname TEXT NOT NULL DEFAULT '',
  birthdate TEXT NOT NULL DEFAULT '',
  gender TEXT NOT NULL DEFAULT '',
  phone_number TEXT NOT NULL DEFAULT '',
  profile_photo TEXT NOT NULL DEFAULT '',
  address TEXT NOT NULL DEFAULT '',
  profession TEXT NOT NULL DEFAULT '',
  relationship_status TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE TABLE categories (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL UNIQUE,
  dark_image TEXT NOT NULL DEFAULT '',
  light_image TEXT NOT NULL DEFAULT ''
);
CREATE TABLE places (
  id INTEGER PRIMARY KEY,
  category_id INTEGER REFERENCES categories(id) ON DELETE SET NULL,
  name TEXT NOT NULL,
  address TEXT NOT NULL DEFAULT '',
  description TEXT NOT NULL DEFAULT '',
  lat REAL NOT NULL,
  lng REAL NOT NULL,
  reward_point INTEGER NOT NULL DEFAULT 0,
  place_type TEXT NOT NULL CHECK (place_type IN ('QR', 'google')),
  g_place_id TEXT UNIQUE,
  dark_image TEXT NOT NULL DEFAULT '',
  light_image TEXT NOT NULL DEFAULT '',
  status TEXT NOT NULL DEFAULT '1',
  created_by TEXT REFERENCES users(id) ON DELETE SET NULL,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX places_category ON places(category_id);
CREATE TABLE qr_codes (
  id INTEGER PRIMARY KEY,
  place_id INTEGER NOT NULL REFERENCES places(id) ON DELETE CASCADE,
  code TEXT NOT NULL UNIQUE,
  created_at TEXT NOT NULL
);
CREATE INDEX qr_codes_place ON qr_codes(place_id);
CREATE TABLE collectibles (
  id INTEGER PRIMARY KEY,
  place_id INTEGER REFERENCES places(id) ON DELETE SET NULL,
  name TEXT NOT NULL,
  collectable_type TEXT NOT NULL DEFAULT 'AR',
  lat REAL NOT NULL,
  lng REAL NOT NULL,
  reward_point INTEGER NOT NULL DEFAULT 0,
  ar_image TEXT NOT NULL DEFAULT '',
  dark_image TEXT NOT NULL DEFAULT '',
  light_image TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL
);
CREATE TABLE checkins (
  id INTEGER PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  place_id INTEGER REFERENCES places(id) ON DELETE CASCADE,
  collectible_id INTEGER REFERENCES collectibles(id) ON DELETE CASCADE,
  kind TEXT NOT NULL CHECK (kind IN ('qr', 'collectable', 'calendar')),
  day TEXT NOT NULL,
  checked_at TEXT NOT NULL,
  lat REAL NOT NULL,
  lng REAL NOT NULL,
  reward_point INTEGER NOT NULL,
  client_date TEXT NOT NULL DEFAULT '',
  client_time TEXT NOT NULL DEFAULT '',
  CHECK ((place_id IS NULL) <> (collectible_id IS NULL))
);
CREATE UNIQUE INDEX checkins_place_day ON checkins(user_id, place_id, day) WHERE place_id IS NOT NULL;
CREATE UNIQUE INDEX checkins_collectible_day ON checkins(user_id, collectible_id, day)
  WHERE collectible_id IS NOT NULL;
CREATE INDEX checkins_user_time ON checkins(user_id, checked_at, id);
CREATE TABLE collected (
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  collectible_id INTEGER NOT NULL REFERENCES collectibles(id) ON DELETE CASCADE,
  times INTEGER NOT NULL DEFAULT 1,
  first_at TEXT NOT NULL,
  last_at TEXT NOT NULL,
  PRIMARY KEY (user_id, collectible_id)
);
CREATE TABLE orders (
  id INTEGER PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  place_id INTEGER NOT NULL REFERENCES places(id) ON DELETE CASCADE,
  order_type TEXT NOT NULL CHECK (order_type IN ('category', 'google_place')),
  slot_start INTEGER NOT NULL,
  slot_end INTEGER NOT NULL,
  date TEXT NOT NULL,
  start_time TEXT NOT NULL,
  end_time TEXT NOT NULL,
  status TEXT NOT NULL DEFAULT 'booked',
  created_at TEXT NOT NULL
);
CREATE INDEX orders_place_slot ON orders(place_id, slot_start);
CREATE INDEX orders_user_slot ON orders(user_id, slot_start);
CREATE TABLE password_resets (
  id INTEGER PRIMARY KEY,
  email TEXT NOT NULL,
  user_id TEXT REFERENCES users(id) ON DELETE CASCADE,
  token_hash TEXT NOT NULL,
  requested_at TEXT NOT NULL,
  expires_at TEXT NOT NULL,
  used INTEGER NOT NULL DEFAULT 0
);
CREATE VIRTUAL TABLE places_geo USING rtree(id, min_lat, max_lat, min_lng, max_lng);
CREATE VIRTUAL TABLE collectibles_geo USING rtree(id, min_lat, max_lat, min_lng, max_lng);
CREATE TRIGGER places_geo_insert AFTER INSERT ON places BEGIN
  INSERT INTO places_geo VALUES (new.id, new.lat, new.lat, new.lng, new.lng);
END;
CREATE TRIGGER places_geo_update AFTER UPDATE OF lat, lng ON places BEGIN
  UPDATE places_geo SET min_lat = new.lat, max_lat = new.lat, min_lng = new.lng, max_lng = new.lng
    WHERE id = new.id;
END;
CREATE TRIGGER places_geo_delete AFTER DELETE ON places BEGIN
  DELETE FROM places_geo WHERE id = old.id;
END;
CREATE TRIGGER collectibles_geo_insert AFTER INSERT ON collectibles BEGIN
  INSERT INTO collectibles_geo VALUES (new.id, new.lat, new.lat, new.lng, new.lng);
END;
CREATE TRIGGER collectibles_geo_update AFTER UPDATE OF lat, lng ON collectibles BEGIN
  UPDATE collectibles_geo SET min_lat = new.lat, max_lat = new.lat, min_lng = new.lng, max_lng = new.lng
    WHERE id = new.id;
END;
CREATE TRIGGER collectibles_geo_delete AFTER DELETE ON collectibles BEGIN
  DELETE FROM collectibles_geo WHERE id = old.id;
END;
)sql",
    // The instant of each check-in, for the travel-speed rule. Older rows get theirs from the
    // local time they were stamped with.
    R"sql(
ALTER TABLE checkins ADD COLUMN checked_epoch INTEGER;
UPDATE checkins SET checked_epoch = CAST(strftime('%s', checked_at, 'utc') AS INTEGER);
CREATE INDEX checkins_user_epoch ON checkins(user_id, checked_epoch);
)sql",
    // Attempts that are limited per client (failed logins, sign-ups, reset requests).
    R"sql(
CREATE TABLE attempts (
  kind TEXT NOT NULL,
  key TEXT NOT NULL,
  at INTEGER NOT NULL
);
CREATE INDEX attempts_key ON attempts(kind, key, at);
CREATE INDEX attempts_at ON attempts(at);
)sql",
    // The reset page finds a request by the digest of the token in its link.
    R"sql(
CREATE INDEX password_resets_token ON password_resets(token_hash);
)sql",
    // A place's answer names its first collectible's picture: found by the place, not by
    // reading every collectible for each place answered.
    R"sql(
CREATE INDEX collectibles_place ON collectibles(place_id, id);
)sql",
    // A map tile draws the server's own places in its box; the places users register are
    // left out of this index, so however many they add, a tile reads only the few it shows.
    R"sql(
CREATE INDEX places_curated_position ON places(lat, lng) WHERE place_type = 'QR';
)sql",
    // Reset links are stamped in UTC from here on. Those still open were stamped in the zone
    // of whichever server took the request, which nothing recorded: they are closed, and
    // their owners ask for a new one.
    R"sql(
UPDATE password_resets SET expires_at = requested_at WHERE used = 0;
)sql",
    // A new e-mail address waits here for the link mailed to it to be opened; only a digest
    // of the link's token is kept, stamped in UTC like the reset links.
    R"sql(
CREATE TABLE email_changes (
  id INTEGER PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  email TEXT NOT NULL,
  token_hash TEXT NOT NULL,
  requested_at TEXT NOT NULL,
  expires_at TEXT NOT NULL,
  used INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX email_changes_token ON email_changes(token_hash);
CREATE INDEX email_changes_user ON email_changes(user_id, used);
)sql",
    // The address as its owner typed it, to show; the email column keeps the normal form that
    // lookups and the uniqueness compare. Accounts from before keep showing the text they had
    // (a NULL shows the normal form).
    R"sql(
ALTER TABLE users ADD COLUMN email_typed TEXT;
UPDATE users SET email_typed = email;
ALTER TABLE email_changes ADD COLUMN email_typed TEXT;
)sql",
};

// The same versions on PostgreSQL. Text compares as in SQLite's files: the e-mail column is
// case-blind (citext), and positions also live as PostGIS geography points, indexed with GiST
// for the searches around a point. The extensions are created by an administrator beforehand
// where the server's role may not create them.
constexpr std::array<std::string_view, Schema::kVersion> kPostgresMigrations = {
    R"sql(
CREATE EXTENSION IF NOT EXISTS citext;
CREATE EXTENSION IF NOT EXISTS postgis;
-- The same great-circle distance as the server's own, in metres, so that both storages draw
-- the line of a radius at the same place.
CREATE FUNCTION wm_distance(lat1 double precision, lng1 double precision, lat2 double precision,
                            lng2 double precision) RETURNS double precision
  LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
  SELECT 2.0 * 6371008.8 * asin(least(1.0, sqrt(
    sin((lat2 - lat1) * (pi() / 180.0) / 2) * sin((lat2 - lat1) * (pi() / 180.0) / 2) +
    cos(lat1 * (pi() / 180.0)) * cos(lat2 * (pi() / 180.0)) *
    sin((lng2 - lng1) * (pi() / 180.0) / 2) * sin((lng2 - lng1) * (pi() / 180.0) / 2))))
$$;
CREATE TABLE users (
  id text PRIMARY KEY,
  email citext NOT NULL UNIQUE,
  password_hash text NOT NULL,
  firstname text NOT NULL DEFAULT '',
  surname text NOT NULL DEFAULT '',
  birthdate text NOT NULL DEFAULT '',
  gender text NOT NULL DEFAULT '',
  phone_number text NOT NULL DEFAULT '',
  profile_photo text NOT NULL DEFAULT '',
  address text NOT NULL DEFAULT '',
  profession text NOT NULL DEFAULT '',
  relationship_status text NOT NULL DEFAULT '',
  created_at text NOT NULL,
  updated_at text NOT NULL
);
CREATE TABLE categories (
  id bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  name text NOT NULL UNIQUE,
  dark_image text NOT NULL DEFAULT '',
  light_image text NOT NULL DEFAULT ''
);
CREATE TABLE places (
  id bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  category_id bigint REFERENCES categories(id) ON DELETE SET NULL,
  name text NOT NULL,
  address text NOT NULL DEFAULT '',
  description text NOT NULL DEFAULT '',
  lat double precision NOT NULL,
  lng double precision NOT NULL,
  reward_point bigint NOT NULL DEFAULT 0,
  place_type text NOT NULL CHECK (place_type IN ('QR', 'google')),
  g_place_id text UNIQUE,
  dark_image text NOT NULL DEFAULT '',
  light_image text NOT NULL DEFAULT '',
  status text NOT NULL DEFAULT '1',
  created_by text REFERENCES users(id) ON DELETE SET NULL,
  created_at text NOT NULL,
  updated_at text NOT NULL,
  geog geography(Point, 4326) GENERATED ALWAYS AS (ST_SetSRID(ST_MakePoint(lng, lat), 4326)::geography) STORED
);
CREATE INDEX places_category ON places(category_id);
CREATE INDEX places_geog ON places USING GIST (geog);
CREATE TABLE qr_codes (
  id bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  place_id bigint NOT NULL REFERENCES places(id) ON DELETE CASCADE,
  code text NOT NULL UNIQUE,
  created_at text NOT NULL
);
CREATE INDEX qr_codes_place ON qr_codes(place_id);
CREATE TABLE collectibles (
  id bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  place_id bigint REFERENCES places(id) ON DELETE SET NULL,
  name text NOT NULL,
  collectable_type text NOT NULL DEFAULT 'AR',
  lat double precision NOT NULL,
  lng double precision NOT NULL,
  reward_point bigint NOT NULL DEFAULT 0,
  ar_image text NOT NULL DEFAULT '',
  dark_image text NOT NULL DEFAULT '',
  light_image text NOT NULL DEFAULT '',
  created_at text NOT NULL,
  geog geography(Point, 4326) GENERATED ALWAYS AS (ST_SetSRID(ST_MakePoint(lng, lat), 4326)::geography) STORED
);
CREATE INDEX collectibles_geog ON collectibles USING GIST (geog);
CREATE TABLE checkins (
  id bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  user_id text NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  place_id bigint REFERENCES places(id) ON DELETE CASCADE,
  collectible_id bigint REFERENCES collectibles(id) ON DELETE CASCADE,
  kind text NOT NULL CHECK (kind IN ('qr', 'collectable', 'calendar')),
  day text NOT NULL,
  checked_at text NOT NULL,
  lat double precision NOT NULL,
  lng double precision NOT NULL,
  reward_point bigint NOT NULL,
  client_date text NOT NULL DEFAULT '',
  client_time text NOT NULL DEFAULT '',
  CHECK ((place_id IS NULL) <> (collectible_id IS NULL))
);
CREATE UNIQUE INDEX checkins_place_day ON checkins(user_id, place_id, day) WHERE place_id IS NOT NULL;
CREATE UNIQUE INDEX checkins_collectible_day ON checkins(user_id, collectible_id, day)
  WHERE collectible_id IS NOT NULL;
CREATE INDEX checkins_user_time ON checkins(user_id, checked_at, id);
CREATE TABLE collected (
  user_id text NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  collectible_id bigint NOT NULL REFERENCES collectibles(id) ON DELETE CASCADE,
  times bigint NOT NULL DEFAULT 1,
  first_at text NOT NULL,
  last_at text NOT NULL,
  PRIMARY KEY (user_id, collectible_id)
);
CREATE TABLE orders (
  id bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  user_id text NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  place_id bigint NOT NULL REFERENCES places(id) ON DELETE CASCADE,
  order_type text NOT NULL CHECK (order_type IN ('category', 'google_place')),
  slot_start bigint NOT NULL,
  slot_end bigint NOT NULL,
  date text NOT NULL,
  start_time text NOT NULL,
  end_time text NOT NULL,
  status text NOT NULL DEFAULT 'booked',
  created_at text NOT NULL
);
CREATE INDEX orders_place_slot ON orders(place_id, slot_start);
CREATE INDEX orders_user_slot ON orders(user_id, slot_start);
CREATE TABLE password_resets (
  id bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  email text NOT NULL,
  user_id text REFERENCES users(id) ON DELETE CASCADE,
  token_hash text NOT NULL,
  requested_at text NOT NULL,
  expires_at text NOT NULL,
  used bigint NOT NULL DEFAULT 0
);
)sql",
    // PostgreSQL storage began after this column, so there are no older rows to fill.
    R"sql(
ALTER TABLE checkins ADD COLUMN checked_epoch bigint;
CREATE INDEX checkins_user_epoch ON checkins(user_id, checked_epoch);
)sql",
    R"sql(
CREATE TABLE attempts (
  id bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  kind text NOT NULL,
  key text NOT NULL,
  at bigint NOT NULL
);
CREATE INDEX attempts_key ON attempts(kind, key, at);
CREATE INDEX attempts_at ON attempts(at);
)sql",
    R"sql(
CREATE INDEX password_resets_token ON password_resets(token_hash);
)sql",
    R"sql(
CREATE INDEX collectibles_place ON collectibles(place_id, id);
)sql",
    R"sql(
CREATE INDEX places_curated_position ON places(lat, lng) WHERE place_type = 'QR';
)sql",
    R"sql(
UPDATE password_resets SET expires_at = requested_at WHERE used = 0;
)sql",
    R"sql(
CREATE TABLE email_changes (
  id bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  user_id text NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  email text NOT NULL,
  token_hash text NOT NULL,
  requested_at text NOT NULL,
  expires_at text NOT NULL,
  used bigint NOT NULL DEFAULT 0
);
CREATE INDEX email_changes_token ON email_changes(token_hash);
CREATE INDEX email_changes_user ON email_changes(user_id, used);
)sql",
    R"sql(
ALTER TABLE users ADD COLUMN email_typed text;
UPDATE users SET email_typed = email;
ALTER TABLE email_changes ADD COLUMN email_typed text;
)sql",
};

}  // namespace

platform::Result<void> Schema::Migrate(StorageConnection& db) {
  const platform::Result<int> version = db.SchemaVersion();
  if (!version) return platform::Failure(version.error());
  if (*version > kVersion) {
    return platform::Failure("the database is newer (version " + std::to_string(*version) + ") than this server");
  }
  const auto& migrations = db.Dialect() == SqlDialect::kPostgres ? kPostgresMigrations : kSqliteMigrations;
  for (int next = *version + 1; next <= kVersion; ++next) {
    if (auto began = db.Begin("schema"); !began) return began;
    // Another connection may have migrated while this one waited for the write lock.
    platform::Result<void> step = [&]() -> platform::Result<void> {
      const platform::Result<int> now = db.SchemaVersion();
      if (!now) return platform::Failure(now.error());
      if (*now >= next) return {};
      if (auto ran = db.ExecScript(migrations[static_cast<size_t>(next - 1)]); !ran) return ran;
      return db.SetSchemaVersion(next);
    }();
    if (step) step = db.Commit();
    if (!step) {
      db.Rollback();
      return step;
    }
  }
  return {};
}

}  // namespace server

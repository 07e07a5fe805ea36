#include "server/core/DemoSeed.h"

#include <array>
#include <cctype>
#include <cmath>
#include <string_view>

#include "server/accounts/Crypto.h"
#include "server/core/CivilTime.h"
#include "server/core/DemoAccount.h"
#include "server/endpoints/PlaceService.h"
#include "server/media/MediaStore.h"
#include "server/media/PictureMaker.h"
#include "server/storage/Database.h"

namespace server {
namespace {

struct DemoCategory {
  std::string_view slug;
  std::string_view name;
};

constexpr std::array<DemoCategory, 6> kCategories = {{
    {"pyramids", "Pyramids and Tombs"},
    {"temples", "Temples"},
    {"museums", "Museums"},
    {"faith", "Mosques and Churches"},
    {"city", "Cities and Markets"},
    {"nature", "Nature"},
}};

struct DemoPlace {
  std::string_view slug;
  std::string_view name;
  size_t category;
  double lat, lng;
  // Some end with the place's Arabic name, as signs in Egypt give both; the Latin name stays
  // the one searched for and shown as the title.
  std::string_view address;
  std::string_view description;
  int reward;
};

constexpr std::array<DemoPlace, 32> kPlaces = {{
    {"great-pyramid", "Great Pyramid of Giza", 0, 29.979235, 31.134202, "Al Haram, Giza, Egypt — الهرم الأكبر",
     "The largest of the three pyramids of Giza, built for Khufu.", 100},
    {"sphinx", "Great Sphinx of Giza", 0, 29.975268, 31.137569, "Al Haram, Giza, Egypt",
     "The limestone lion with a human head that guards the Giza plateau.", 80},
    {"djoser", "Step Pyramid of Djoser", 0, 29.871264, 31.216382, "Saqqara, Giza, Egypt",
     "The oldest stone pyramid, designed by Imhotep.", 70},
    {"red-pyramid", "Red Pyramid", 0, 29.808889, 31.206111, "Dahshur, Giza, Egypt",
     "Sneferu's smooth-sided pyramid of red limestone.", 60},
    {"valley-of-the-kings", "Valley of the Kings", 0, 25.740278, 32.601389, "West Bank, Luxor, Egypt",
     "Rock-cut tombs of the pharaohs of the New Kingdom.", 90},
    {"karnak", "Karnak Temple", 1, 25.718835, 32.657276, "Karnak, Luxor, Egypt — معبد الكرنك",
     "A vast complex of temples, chapels and pylons dedicated to Amun-Ra.", 90},
    {"luxor-temple", "Luxor Temple", 1, 25.699502, 32.639050, "Corniche El Nile, Luxor, Egypt",
     "The temple on the east bank of the Nile, linked to Karnak by the avenue of sphinxes.", 70},
    {"hatshepsut", "Temple of Hatshepsut", 1, 25.737888, 32.606484, "Deir el-Bahari, Luxor, Egypt",
     "The terraced mortuary temple of Queen Hatshepsut below the cliffs.", 70},
    {"philae", "Philae Temple", 1, 24.025278, 32.884444, "Agilkia Island, Aswan, Egypt",
     "The temple of Isis, moved stone by stone to Agilkia Island.", 60},
    {"abu-simbel", "Abu Simbel Temples", 1, 22.336823, 31.625797, "Abu Simbel, Aswan, Egypt",
     "The two rock temples of Ramesses II on Lake Nasser.", 100},
    {"kom-ombo", "Kom Ombo Temple", 1, 24.452222, 32.928333, "Kom Ombo, Aswan, Egypt",
     "A double temple dedicated to Sobek and Horus.", 50},
    {"edfu", "Temple of Edfu", 1, 24.977778, 32.873333, "Edfu, Aswan, Egypt",
     "The best preserved temple of Egypt, dedicated to Horus.", 50},
    {"egyptian-museum", "Egyptian Museum", 2, 30.047778, 31.233333, "Tahrir Square, Cairo, Egypt — المتحف المصري",
     "The museum of antiquities on Tahrir Square.", 60},
    {"grand-egyptian-museum", "Grand Egyptian Museum", 2, 29.994722, 31.119444, "Al Remayah, Giza, Egypt",
     "The new museum near the pyramids, home of Tutankhamun's treasures.", 80},
    {"nmec", "National Museum of Egyptian Civilization", 2, 30.008056, 31.248056, "Fustat, Cairo, Egypt",
     "The museum of the royal mummies at Fustat.", 60},
    {"alexandria-museum", "Alexandria National Museum", 2, 31.200833, 29.913611, "Fouad Street, Alexandria, Egypt",
     "Egypt's history from pharaohs to modern times in an Italianate palace.", 40},
    {"nubian-museum", "Nubian Museum", 2, 24.078889, 32.888056, "Aswan, Egypt", "The culture and history of Nubia.",
     40},
    {"citadel", "Citadel of Saladin", 3, 30.028611, 31.259722, "Salah Salem Street, Cairo, Egypt",
     "The medieval fortress with the Mosque of Muhammad Ali.", 70},
    {"al-azhar", "Al-Azhar Mosque", 3, 30.045833, 31.262778, "El Darb El Ahmar, Cairo, Egypt — الجامع الأزهر",
     "One of the oldest mosques and universities in the world.", 60},
    {"hanging-church", "Hanging Church", 3, 30.005278, 31.230000, "Coptic Cairo, Cairo, Egypt",
     "The Coptic church built over a gatehouse of Babylon Fortress.", 50},
    {"sultan-hassan", "Mosque of Sultan Hassan", 3, 30.032222, 31.256111, "Salah El Din Square, Cairo, Egypt",
     "A monumental Mamluk mosque and madrasa.", 50},
    {"saint-catherine", "Saint Catherine's Monastery", 3, 28.555556, 33.976111, "Saint Catherine, South Sinai, Egypt",
     "One of the oldest working Christian monasteries, at the foot of Mount Sinai.", 80},
    {"khan-el-khalili", "Khan el-Khalili", 4, 30.047500, 31.262222, "El Gamaleya, Cairo, Egypt — خان الخليلي",
     "The old bazaar of Islamic Cairo.", 40},
    {"cairo-tower", "Cairo Tower", 4, 30.045833, 31.224167, "Zamalek, Cairo, Egypt",
     "The lattice tower on Gezira Island with a view over the city.", 40},
    {"bibliotheca", "Bibliotheca Alexandrina", 4, 31.208889, 29.909167, "Chatby, Alexandria, Egypt — مكتبة الإسكندرية",
     "The library and cultural centre on the Eastern Harbour.", 50},
    {"qaitbay", "Citadel of Qaitbay", 4, 31.213889, 29.885556, "Ras El Tin, Alexandria, Egypt",
     "The fortress built where the Lighthouse of Alexandria stood.", 60},
    {"montaza", "Montaza Palace Gardens", 4, 31.288611, 30.015833, "El Montaza, Alexandria, Egypt",
     "Palace gardens on the Mediterranean shore.", 30},
    {"pompeys-pillar", "Pompey's Pillar", 4, 31.182500, 29.896389, "Karmouz, Alexandria, Egypt",
     "The Roman triumphal column on the hill of the Serapeum.", 40},
    {"unfinished-obelisk", "Unfinished Obelisk", 0, 24.076667, 32.896389, "Aswan, Egypt",
     "The largest known obelisk, abandoned in its quarry.", 40},
    {"high-dam", "Aswan High Dam", 5, 23.970833, 32.877778, "Aswan, Egypt", "The dam that holds back Lake Nasser.", 40},
    {"mount-sinai", "Mount Sinai", 5, 28.539167, 33.975000, "Saint Catherine, South Sinai, Egypt",
     "The summit climbed at night to see the sunrise.", 90},
    {"ras-mohammed", "Ras Mohammed National Park", 5, 27.733333, 34.250000, "South Sinai, Egypt",
     "Coral reefs at the southern tip of Sinai.", 70},
}};

constexpr std::array<std::string_view, 8> kCollectibleNames = {"Golden Scarab", "Eye of Horus",   "Ankh of Life",
                                                               "Lotus Flower",  "Papyrus Scroll", "Royal Cartouche",
                                                               "Falcon Amulet", "Canopic Jar"};

std::string Slug(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    } else if (!out.empty() && out.back() != '-') {
      out.push_back('-');
    }
  }
  while (!out.empty() && out.back() == '-') out.pop_back();
  return out;
}

bool WritePicture(MediaStore& media, const std::string& name, std::string_view seed, PictureMaker::Shade shade) {
  if (media.Exists(name)) return true;
  return media.WriteNamed(name, PictureMaker::Make(seed, shade));
}

// Writes the dark and light pictures of one thing and returns their file names.
bool WritePair(MediaStore& media, const std::string& stem, std::string& dark, std::string& light) {
  dark = stem + "_dark.png";
  light = stem + "_light.png";
  return WritePicture(media, dark, stem, PictureMaker::Shade::kDark) &&
         WritePicture(media, light, stem, PictureMaker::Shade::kLight);
}

// A point `metres` away from (lat, lng) towards `bearingDegrees`.
void Offset(double lat, double lng, double metres, double bearingDegrees, double& outLat, double& outLng) {
  constexpr double kPi = 3.14159265358979323846;
  double bearing = bearingDegrees * kPi / 180.0;
  outLat = lat + (metres * std::cos(bearing)) / 111320.0;
  outLng = lng + (metres * std::sin(bearing)) / (111320.0 * std::cos(lat * kPi / 180.0));
}

}  // namespace

bool DemoSeed::EnsureDefaultPictures(MediaStore& media) {
  return WritePicture(media, PlaceService::kGeocoderDarkPicture, "geocoder place", PictureMaker::Shade::kDark) &&
         WritePicture(media, PlaceService::kGeocoderLightPicture, "geocoder place", PictureMaker::Shade::kLight);
}

platform::Result<void> DemoSeed::SeedIfEmpty(Database& db, MediaStore& media,
                                             std::chrono::system_clock::time_point now) {
  auto fail = [](const std::string& what, const std::string& why) { return platform::Failure(what + ": " + why); };
  // Checked under the write lock: server processes starting together seed the data once.
  Transaction tx(db, "seed");
  if (!tx.Ok()) return fail("cannot start the seed transaction", tx.Error());
  {
    Statement st = db.Prepare("SELECT (SELECT COUNT(*) FROM places) + (SELECT COUNT(*) FROM users)");
    if (!st.Step()) {
      return platform::Failure(st.Error());
    }
    if (st.Int(0) > 0) return {};
  }
  auto hash = Crypto::HashPassword(kDemoPassword);
  if (!hash) {
    return platform::Failure("cannot hash the demo password");
  }
  std::string stamp = FormatDateTime(ToLocal(now));
  std::array<int64_t, kCategories.size()> categoryIds{};
  for (size_t i = 0; i < kCategories.size(); ++i) {
    std::string dark, light;
    if (!WritePair(media, "category_" + Slug(kCategories[i].slug), dark, light)) {
      return platform::Failure("cannot write the category pictures");
    }
    Statement st =
        db.Prepare("INSERT INTO categories (name, dark_image, light_image) VALUES (?1, ?2, ?3) RETURNING id");
    st.Bind(1, kCategories[i].name).Bind(2, dark).Bind(3, light);
    if (!st.Step()) return fail("cannot insert a category", st.Error());
    categoryIds[i] = st.Int(0);
  }

  size_t collectibleIndex = 0;
  for (const DemoPlace& place : kPlaces) {
    std::string dark, light;
    if (!WritePair(media, "place_" + Slug(place.slug), dark, light)) {
      return platform::Failure("cannot write the place pictures");
    }
    Statement st = db.Prepare(
        "INSERT INTO places (category_id, name, address, description, lat, lng, reward_point, place_type, "
        "dark_image, light_image, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 'QR', ?8, ?9, ?10, ?10) "
        "RETURNING id");
    st.Bind(1, categoryIds[place.category]).Bind(2, place.name).Bind(3, place.address).Bind(4, place.description);
    st.Bind(5, place.lat).Bind(6, place.lng).Bind(7, place.reward).Bind(8, dark).Bind(9, light).Bind(10, stamp);
    if (!st.Step()) return fail("cannot insert a place", st.Error());
    int64_t placeId = st.Int(0);

    // Random QR texts: printed codes are the proof of presence, so they must not be guessable.
    std::string code = "WAYMARK-" + Slug(place.slug) + "-" + Crypto::RandomHex(6);
    Statement qr = db.Prepare("INSERT INTO qr_codes (place_id, code, created_at) VALUES (?1, ?2, ?3)");
    qr.Bind(1, placeId).Bind(2, code).Bind(3, stamp);
    if (!qr.Run()) return fail("cannot insert a QR code", qr.Error());

    // Two collectibles a short walk from the landmark, inside the phone's 100 m check-around.
    for (int k = 0; k < 2; ++k) {
      std::string_view base = kCollectibleNames[collectibleIndex % kCollectibleNames.size()];
      ++collectibleIndex;
      std::string name = std::string(base) + " of " + std::string(place.name);
      std::string stem = "collectible_" + Slug(place.slug) + "_" + std::to_string(k + 1);
      std::string cDark, cLight;
      if (!WritePair(media, stem, cDark, cLight)) {
        return platform::Failure("cannot write the collectible pictures");
      }
      std::string ar = stem + "_ar.png";
      if (!WritePicture(media, ar, stem + " ar", PictureMaker::Shade::kLight)) {
        return platform::Failure("cannot write the collectible pictures");
      }
      double lat = 0, lng = 0;
      Offset(place.lat, place.lng, 35.0 + 20.0 * k, 60.0 + 150.0 * k, lat, lng);
      Statement c = db.Prepare(
          "INSERT INTO collectibles (place_id, name, collectable_type, lat, lng, reward_point, ar_image, "
          "dark_image, light_image, created_at) VALUES (?1, ?2, 'AR', ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
      c.Bind(1, placeId).Bind(2, name).Bind(3, lat).Bind(4, lng).Bind(5, 10 + 5 * k).Bind(6, ar);
      c.Bind(7, cDark).Bind(8, cLight).Bind(9, stamp);
      if (!c.Run()) return fail("cannot insert a collectible", c.Error());
    }
  }

  Statement user = db.Prepare(
      "INSERT INTO users (id, email, password_hash, firstname, surname, birthdate, gender, phone_number, address, "
      "profession, relationship_status, created_at, updated_at) "
      "VALUES (?1, ?2, ?3, 'Demo', 'Explorer', '01-01-1990', 'Male', '+20 100 000 0000', 'Tahrir Square, Cairo', "
      "'Traveller', 'Single', ?4, ?4)");
  user.Bind(1, Crypto::RandomHex(16)).Bind(2, kDemoEmail).Bind(3, *hash).Bind(4, stamp);
  if (!user.Run()) return fail("cannot insert the demo user", user.Error());
  if (!tx.Commit()) return fail("cannot commit the seed", tx.Error());
  return {};
}

}  // namespace server

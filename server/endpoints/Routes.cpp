/*
 * Holds the fixed table that ties each served file name to its handler, its password flag and the
 * form fields it reads. Callers either walk the whole table or look up one name, and both ways
 * lead to the same entries. The table is constant and lives as long as the program, so the spans
 * and pointers handed out stay valid and need no locking.
 */
#include "server/endpoints/Routes.h"

#include <array>

#include "server/accounts/AccountService.h"
#include "server/endpoints/BookingService.h"
#include "server/endpoints/CheckinService.h"
#include "server/endpoints/PlaceService.h"
#include "server/endpoints/ProgressService.h"

namespace server {

namespace {

// The field lists are named arrays at namespace scope because a Route keeps only a span over its
// list; a temporary array would be gone when the span is read.
constexpr std::array kLogin = {"email", "password"};
constexpr std::array kSignup = {"firstname", "surname", "birthdate",     "gender",     "phone_number",       "email",
                                "password",  "address", "profile_photo", "profession", "relationship_status"};
// The fields of a signup, with "id" to name the account in place of "password".
constexpr std::array kUpdateProfile = {
    "id",      "firstname",     "surname",    "birthdate",          "gender", "phone_number", "email",
    "address", "profile_photo", "profession", "relationship_status"};
constexpr std::array kChangePassword = {"id", "old_password", "password"};
constexpr std::array kForgotPassword = {"email"};
// The search ("sortby" category) reads the name, the look around (collectable) the rest.
constexpr std::array kSearchOrAround = {"sortby", "name", "lattitude", "longitude", "radius", "collectable_Type"};
constexpr std::array kGeocoderPlace = {"user_id", "place_name", "lat", "lng"};
constexpr std::array kSlot = {"user_id", "place_id", "date", "start_time", "end_time"};
constexpr std::array kOrder = {"user_id", "place_id", "date", "start_time", "end_time", "type"};
constexpr std::array kNextCheckins = {"user_id", "month", "year", "place_type"};
// The names are those of the form itself, so "lattitude" must keep its spelling here, and the
// geocoder's list has "lat" and "lng" instead.
constexpr std::array kCheckin = {"user_id",   "qr",     "place_id",     "google_place_id", "lattitude",
                                 "longitude", "radius", "current_date", "current_time"};
constexpr std::array kHistory = {"user_id", "start", "end"};
// Shared by both progress endpoints, which read the same user, order and range.
constexpr std::array kProgress = {"user_id", "sort", "start", "end"};

// Each row gives the file, the handler, whether a password is hashed, and the fields. The flag is
// set for login, signup and password change; a new endpoint that hashes one must set it too, or
// its calls escape that rate count.
constexpr std::array kRoutes = {
    Route{"login.php", &AccountService::Login, true, kLogin},
    Route{"signup.php", &AccountService::Signup, true, kSignup},
    Route{"update_profile.php", &AccountService::UpdateProfile, false, kUpdateProfile},
    Route{"change_password.php", &AccountService::ChangePassword, true, kChangePassword},
    Route{"forgotpassword.php", &AccountService::ForgotPassword, false, kForgotPassword},
    Route{"getplacebyname.php", &PlaceService::SearchOrAround, false, kSearchOrAround},
    Route{"google_place.php", &PlaceService::RegisterGeocoderPlace, false, kGeocoderPlace},
    Route{"slotavailable.php", &BookingService::SlotAvailable, false, kSlot},
    Route{"placeorder.php", &BookingService::PlaceOrder, false, kOrder},
    Route{"next_checkins.php", &BookingService::NextCheckins, false, kNextCheckins},
    Route{"checkin.php", &CheckinService::Checkin, false, kCheckin},
    Route{"checkin_list.php", &CheckinService::History, false, kHistory},
    Route{"category_progress.php", &ProgressService::CategoryProgress, false, kProgress},
    Route{"collectable_process.php", &ProgressService::CollectibleProgress, false, kProgress},
};

}  // namespace

std::span<const Route> FormRoutes() { return kRoutes; }

// Compares the text exactly, case included: "login.php" finds the first row, while "Login.php" or
// "/login.php" gives null. A scan from the top is enough for so short a table.
const Route* FindFormRoute(std::string_view file) {
  for (const Route& route : kRoutes)
    if (file == route.file) return &route;
  return nullptr;
}

}  // namespace server

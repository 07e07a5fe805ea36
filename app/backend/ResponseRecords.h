#pragma once
// The plain records of the backend's JSON answers; every member is named exactly as its key.
// Decode them with FromJson; their field tables live beside the decoder.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Result.h"

namespace app {

// Decodes an answer body into record R. A body that is not a JSON object is a failure whose
// text is for the debug log. Keys the record does not declare are ignored; a
// missing key leaves its field empty or 0; a number given for a text field reads as its
// decimal text, and a text given for an integer field reads as its value when it is one
// (else 0).
template <class R>
platform::Result<R> FromJson(std::string_view body);

// Records of the user.

struct Datum {
  std::string id;
  std::string firstname;
  std::string surname;
  std::string birthdate;
  std::string gender;
  std::string phone_number;
  std::string email;
  std::string password;
  std::string profile_photo;
  std::string address;
  std::string profession;
  std::string relationship_status;
  std::string created_at;
};

struct LoginResponse {
  std::string status_code;
  std::string message;
  std::int32_t total_rewardpoint = 0;
  std::string total_checkin;
  std::int32_t total_category = 0;
  std::int32_t used_category = 0;
  std::int32_t total_collectable = 0;
  std::int32_t used_collectable = 0;
  std::vector<Datum> data;
};

struct RegisterResponse {
  std::string status_code;
  std::string message;
  std::vector<Datum> data;
};

struct UpdateProfileResponse {
  std::string status_code;
  std::string message;
};

struct ChnagePassResponse {
  std::string status_code;
  std::string message;
};

struct OrderPlaceResponse {
  std::string status_code;
  std::string message;
};

// The one answer whose status key is `status`.
struct ForgetPassResponse {
  std::string status;
  std::string message;
};

// Records of places and search.

struct Category {
  std::string category_name;
  std::string category_dark_image;
  std::string category_light_image;
};

struct SearchData {
  std::string id;
  std::string name;
  std::string dark_image;
  std::string light_image;
  std::string lattitude;
  std::string longitude;
  std::string address;
  std::string description;
  std::string qr;
  std::string ar;
  std::string reward_point;
  std::string status;
  std::string place_type;
  std::string created_at;
  std::string updated_at;
  Category category;
};

struct CategoryResponse {
  std::string status_code;
  std::string message;
  std::vector<SearchData> data;
};

struct Data {
  std::string place_id;
  std::string user_id;
  std::string name;
  std::string g_place_id;
  std::string dark_image;
  std::string light_image;
  std::string reward_point;
};

struct GooglePlaceAddResponse {
  std::string status_code;
  std::string message;
  Data data;  // one object, not a list
};

// Records of check-ins, calendar, booking and progress.

struct MapData {
  std::string id;
  std::string name;
  std::string lattitude;
  std::string longitude;
};

struct CheckinData {
  std::string id;
  std::string name;
  std::string dark_image;
  std::string light_image;
  std::string reward;
  std::string date;
  std::string type;
  Category category;
};

struct CheckInListResponse {
  std::string status_code;
  std::string message;
  std::string total_rewardpoint;
  std::int32_t total_checkin = 0;
  std::string total_fav_place;
  std::int32_t total_category = 0;
  std::int32_t used_category = 0;
  std::int32_t total_collectable = 0;
  std::int32_t used_collectable = 0;
  std::vector<MapData> map_data;
  std::vector<CheckinData> checkin_data;
};

struct CalenderCheckinData {
  std::string id;
  std::string name;
  std::string place_id;
  std::string dark_image;
  std::string light_image;
  std::string date;
  std::string start_time;
  std::string end_time;
  std::string day;
  std::string status;
  Category category;
};

struct CalenderApiResponse {
  std::string status_code;
  std::string message;
  std::vector<CalenderCheckinData> checkin_data;
};

struct CheckAvailabilityResponse {
  std::string status_code;
  std::string message;
  std::string first_slot;
  std::string first_slot_sign;
  std::string second_slot;
  std::string second_slot_sign;
  std::string current_slot;
  std::string current_slot_sign;
  std::string third_slot;
  std::string third_slot_sign;
  std::string fourth_slot;
  std::string fourth_slot_sign;
};

struct CategoryProgressData {
  std::string id;
  std::string name;
  std::string count;
  std::string dark_image;
  std::string light_image;
};

struct CategoryProgressResponse {
  std::string status_code;
  std::string message;
  std::int32_t total_category = 0;
  std::int32_t used_category = 0;
  std::vector<CategoryProgressData> data;
};

struct CollectibleProgressData {
  std::string name;
  std::string id;
  std::string count;
  std::string dark_image;
  std::string light_image;
};

struct CollProgress {
  std::string status_code;
  std::string message;
  std::int32_t total_collectable = 0;
  std::int32_t used_collectable = 0;
  std::vector<CollectibleProgressData> data;
};

}  // namespace app

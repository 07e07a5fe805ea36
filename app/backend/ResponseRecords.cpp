/*
 * Turns the text of a JSON answer into a filled record. A caller asks FromJson for a record type;
 * TableOf picks the constant field table of that type by overload, and the JSON decoder walks body
 * and table together to fill the record or report a failure. Tables of larger answers refer to the
 * tables of the records inside them, so a change to a shared table reaches the answers built on
 * it. The template body lives here and not in the header, so a new record needs a table, a TableOf
 * overload and an instantiation at the end before other sources can use it.
 */
#include "app/backend/ResponseRecords.h"

#include <type_traits>

#include "platform/json/RecordFields.h"

namespace app {
namespace {

// One table per record, in the order of the header; a nested record's table comes first.
// Each key is the member's own name, and a table that misses a member does not compile.

constexpr auto kDatum = platform::json::Fields<Datum>(
    WM_JSON_TEXT(Datum, id), WM_JSON_TEXT(Datum, firstname), WM_JSON_TEXT(Datum, surname),
    WM_JSON_TEXT(Datum, birthdate), WM_JSON_TEXT(Datum, gender), WM_JSON_TEXT(Datum, phone_number),
    WM_JSON_TEXT(Datum, email), WM_JSON_TEXT(Datum, password), WM_JSON_TEXT(Datum, profile_photo),
    WM_JSON_TEXT(Datum, address), WM_JSON_TEXT(Datum, profession), WM_JSON_TEXT(Datum, relationship_status),
    WM_JSON_TEXT(Datum, created_at));

// The kind of entry must follow the member's type in the header, and the totals are mixed here:
// total_checkin is text while the other totals are integers. A number 7 sent for total_checkin
// arrives as "7", and a text "12" sent for total_category arrives as 12. The user comes as a list,
// which is empty when the key is missing, so test it before taking its first element.
constexpr auto kLoginResponse = platform::json::Fields<LoginResponse>(
    WM_JSON_TEXT(LoginResponse, status_code), WM_JSON_TEXT(LoginResponse, message),
    WM_JSON_INT(LoginResponse, total_rewardpoint), WM_JSON_TEXT(LoginResponse, total_checkin),
    WM_JSON_INT(LoginResponse, total_category), WM_JSON_INT(LoginResponse, used_category),
    WM_JSON_INT(LoginResponse, total_collectable), WM_JSON_INT(LoginResponse, used_collectable),
    WM_JSON_LIST(LoginResponse, data, kDatum));

// Shares kDatum with the login answer, so a field added to Datum and its table is read from both
// answers.
constexpr auto kRegisterResponse = platform::json::Fields<RegisterResponse>(
    WM_JSON_TEXT(RegisterResponse, status_code), WM_JSON_TEXT(RegisterResponse, message),
    WM_JSON_LIST(RegisterResponse, data, kDatum));

// Several answers carry just these two keys, yet each has its own type and table, so one of them
// can gain a field without touching the rest.
constexpr auto kUpdateProfileResponse = platform::json::Fields<UpdateProfileResponse>(
    WM_JSON_TEXT(UpdateProfileResponse, status_code), WM_JSON_TEXT(UpdateProfileResponse, message));

// The spelling of the type name has no part in decoding, because keys come from the members.
// Renaming the type is therefore harmless to the format, while renaming a member changes the key
// that is looked up.
constexpr auto kChnagePassResponse = platform::json::Fields<ChnagePassResponse>(
    WM_JSON_TEXT(ChnagePassResponse, status_code), WM_JSON_TEXT(ChnagePassResponse, message));

// status_code is text, and the booking screen compares it with "0". A backend that sends the
// number 0 passes the same test, since a number reads as its decimal text.
constexpr auto kOrderPlaceResponse = platform::json::Fields<OrderPlaceResponse>(
    WM_JSON_TEXT(OrderPlaceResponse, status_code), WM_JSON_TEXT(OrderPlaceResponse, message));

// A body that carries status_code instead would still decode, but status would stay empty, as
// unknown keys are skipped and missing ones are not an error.
constexpr auto kForgetPassResponse = platform::json::Fields<ForgetPassResponse>(
    WM_JSON_TEXT(ForgetPassResponse, status), WM_JSON_TEXT(ForgetPassResponse, message));

// Nested by the search, check-in and calendar items below, so it has to be defined before them,
// and an edit here changes what all three read.
constexpr auto kCategory =
    platform::json::Fields<Category>(WM_JSON_TEXT(Category, category_name), WM_JSON_TEXT(Category, category_dark_image),
                                     WM_JSON_TEXT(Category, category_light_image));

// Coordinates and points are kept as text, so turning them into numbers, and coping with empty
// ones, is left to the code that uses them. The key is spelled lattitude with a double t;
// respelling the member would look up another key and leave the field empty.
constexpr auto kSearchData = platform::json::Fields<SearchData>(
    WM_JSON_TEXT(SearchData, id), WM_JSON_TEXT(SearchData, name), WM_JSON_TEXT(SearchData, dark_image),
    WM_JSON_TEXT(SearchData, light_image), WM_JSON_TEXT(SearchData, lattitude), WM_JSON_TEXT(SearchData, longitude),
    WM_JSON_TEXT(SearchData, address), WM_JSON_TEXT(SearchData, description), WM_JSON_TEXT(SearchData, qr),
    WM_JSON_TEXT(SearchData, ar), WM_JSON_TEXT(SearchData, reward_point), WM_JSON_TEXT(SearchData, status),
    WM_JSON_TEXT(SearchData, place_type), WM_JSON_TEXT(SearchData, created_at), WM_JSON_TEXT(SearchData, updated_at),
    WM_JSON_NESTED(SearchData, category, kCategory));

// Three levels deep: the answer holds a list of SearchData, and each item holds one Category.
constexpr auto kCategoryResponse = platform::json::Fields<CategoryResponse>(
    WM_JSON_TEXT(CategoryResponse, status_code), WM_JSON_TEXT(CategoryResponse, message),
    WM_JSON_LIST(CategoryResponse, data, kSearchData));

// Has both place_id and g_place_id. The booking screen orders under place_id, so the two must not
// be exchanged.
constexpr auto kData = platform::json::Fields<Data>(
    WM_JSON_TEXT(Data, place_id), WM_JSON_TEXT(Data, user_id), WM_JSON_TEXT(Data, name), WM_JSON_TEXT(Data, g_place_id),
    WM_JSON_TEXT(Data, dark_image), WM_JSON_TEXT(Data, light_image), WM_JSON_TEXT(Data, reward_point));

// Here data is decoded as a single object, unlike the answers above that use a list for the same
// key. If data is missing, place_id stays empty and decoding still succeeds, so the caller has to
// judge the answer by status_code.
constexpr auto kGooglePlaceAddResponse = platform::json::Fields<GooglePlaceAddResponse>(
    WM_JSON_TEXT(GooglePlaceAddResponse, status_code), WM_JSON_TEXT(GooglePlaceAddResponse, message),
    WM_JSON_NESTED(GooglePlaceAddResponse, data, kData));

// Uses the same lattitude spelling as SearchData, and again keeps both coordinates as text.
constexpr auto kMapData =
    platform::json::Fields<MapData>(WM_JSON_TEXT(MapData, id), WM_JSON_TEXT(MapData, name),
                                    WM_JSON_TEXT(MapData, lattitude), WM_JSON_TEXT(MapData, longitude));

// The points are under reward in this item, not under reward_point as in SearchData and Data.
constexpr auto kCheckinData = platform::json::Fields<CheckinData>(
    WM_JSON_TEXT(CheckinData, id), WM_JSON_TEXT(CheckinData, name), WM_JSON_TEXT(CheckinData, dark_image),
    WM_JSON_TEXT(CheckinData, light_image), WM_JSON_TEXT(CheckinData, reward), WM_JSON_TEXT(CheckinData, date),
    WM_JSON_TEXT(CheckinData, type), WM_JSON_NESTED(CheckinData, category, kCategory));

// The kinds of two totals are the reverse of the login answer: total_rewardpoint is text here and
// total_checkin an integer. Copying entries from kLoginResponse would therefore not match these
// members. The two lists are independent and nothing here makes their lengths or order agree.
constexpr auto kCheckInListResponse = platform::json::Fields<CheckInListResponse>(
    WM_JSON_TEXT(CheckInListResponse, status_code), WM_JSON_TEXT(CheckInListResponse, message),
    WM_JSON_TEXT(CheckInListResponse, total_rewardpoint), WM_JSON_INT(CheckInListResponse, total_checkin),
    WM_JSON_TEXT(CheckInListResponse, total_fav_place), WM_JSON_INT(CheckInListResponse, total_category),
    WM_JSON_INT(CheckInListResponse, used_category), WM_JSON_INT(CheckInListResponse, total_collectable),
    WM_JSON_INT(CheckInListResponse, used_collectable), WM_JSON_LIST(CheckInListResponse, map_data, kMapData),
    WM_JSON_LIST(CheckInListResponse, checkin_data, kCheckinData));

// Carries id and place_id as separate keys, so code that needs the place should not take id for
// it. Date and times stay as the text the backend sent.
constexpr auto kCalenderCheckinData = platform::json::Fields<CalenderCheckinData>(
    WM_JSON_TEXT(CalenderCheckinData, id), WM_JSON_TEXT(CalenderCheckinData, name),
    WM_JSON_TEXT(CalenderCheckinData, place_id), WM_JSON_TEXT(CalenderCheckinData, dark_image),
    WM_JSON_TEXT(CalenderCheckinData, light_image), WM_JSON_TEXT(CalenderCheckinData, date),
    WM_JSON_TEXT(CalenderCheckinData, start_time), WM_JSON_TEXT(CalenderCheckinData, end_time),
    WM_JSON_TEXT(CalenderCheckinData, day), WM_JSON_TEXT(CalenderCheckinData, status),
    WM_JSON_NESTED(CalenderCheckinData, category, kCategory));

// Its list key, checkin_data, is also used by CheckInListResponse, but the items differ: these
// have start_time, end_time and place_id, and no reward or type. The item table has to match the
// element type of the vector.
constexpr auto kCalenderApiResponse = platform::json::Fields<CalenderApiResponse>(
    WM_JSON_TEXT(CalenderApiResponse, status_code), WM_JSON_TEXT(CalenderApiResponse, message),
    WM_JSON_LIST(CalenderApiResponse, checkin_data, kCalenderCheckinData));

// The slots are flat keys, not a list: four numbered ones and the current one, each paired with a
// sign. A slot that the backend leaves out reads as empty text, which looks the same as one sent
// empty.
constexpr auto kCheckAvailabilityResponse = platform::json::Fields<CheckAvailabilityResponse>(
    WM_JSON_TEXT(CheckAvailabilityResponse, status_code), WM_JSON_TEXT(CheckAvailabilityResponse, message),
    WM_JSON_TEXT(CheckAvailabilityResponse, first_slot), WM_JSON_TEXT(CheckAvailabilityResponse, first_slot_sign),
    WM_JSON_TEXT(CheckAvailabilityResponse, second_slot), WM_JSON_TEXT(CheckAvailabilityResponse, second_slot_sign),
    WM_JSON_TEXT(CheckAvailabilityResponse, current_slot), WM_JSON_TEXT(CheckAvailabilityResponse, current_slot_sign),
    WM_JSON_TEXT(CheckAvailabilityResponse, third_slot), WM_JSON_TEXT(CheckAvailabilityResponse, third_slot_sign),
    WM_JSON_TEXT(CheckAvailabilityResponse, fourth_slot), WM_JSON_TEXT(CheckAvailabilityResponse, fourth_slot_sign));

// count is text here, whereas the totals in the enclosing answer are integers.
constexpr auto kCategoryProgressData = platform::json::Fields<CategoryProgressData>(
    WM_JSON_TEXT(CategoryProgressData, id), WM_JSON_TEXT(CategoryProgressData, name),
    WM_JSON_TEXT(CategoryProgressData, count), WM_JSON_TEXT(CategoryProgressData, dark_image),
    WM_JSON_TEXT(CategoryProgressData, light_image));

// The two totals use the same keys and integer kind as in the login and check-in list answers. A
// missing total and a real zero both read as 0, so 0 does not prove that the key was sent.
constexpr auto kCategoryProgressResponse = platform::json::Fields<CategoryProgressResponse>(
    WM_JSON_TEXT(CategoryProgressResponse, status_code), WM_JSON_TEXT(CategoryProgressResponse, message),
    WM_JSON_INT(CategoryProgressResponse, total_category), WM_JSON_INT(CategoryProgressResponse, used_category),
    WM_JSON_LIST(CategoryProgressResponse, data, kCategoryProgressData));

// Has the same five keys as CategoryProgressData, but a table is tied to the members of one type,
// so kCategoryProgressData cannot be reused for it.
constexpr auto kCollectibleProgressData = platform::json::Fields<CollectibleProgressData>(
    WM_JSON_TEXT(CollectibleProgressData, name), WM_JSON_TEXT(CollectibleProgressData, id),
    WM_JSON_TEXT(CollectibleProgressData, count), WM_JSON_TEXT(CollectibleProgressData, dark_image),
    WM_JSON_TEXT(CollectibleProgressData, light_image));

// The collectable counterpart of kCategoryProgressResponse, with total_collectable and
// used_collectable in place of the category totals.
constexpr auto kCollProgress = platform::json::Fields<CollProgress>(
    WM_JSON_TEXT(CollProgress, status_code), WM_JSON_TEXT(CollProgress, message),
    WM_JSON_INT(CollProgress, total_collectable), WM_JSON_INT(CollProgress, used_collectable),
    WM_JSON_LIST(CollProgress, data, kCollectibleProgressData));

// Picks a record's table by its type.
constexpr const auto& TableOf(std::type_identity<Datum>) { return kDatum; }
// The argument is an empty tag whose type alone selects the overload. The return type is deduced
// because the tables need not share one type, and returning a reference is sound since the tables
// live as long as the program. Asking for a record with no overload here is a compile error.
constexpr const auto& TableOf(std::type_identity<LoginResponse>) { return kLoginResponse; }
constexpr const auto& TableOf(std::type_identity<RegisterResponse>) { return kRegisterResponse; }
constexpr const auto& TableOf(std::type_identity<UpdateProfileResponse>) { return kUpdateProfileResponse; }
constexpr const auto& TableOf(std::type_identity<ChnagePassResponse>) { return kChnagePassResponse; }
constexpr const auto& TableOf(std::type_identity<OrderPlaceResponse>) { return kOrderPlaceResponse; }
constexpr const auto& TableOf(std::type_identity<ForgetPassResponse>) { return kForgetPassResponse; }
// Records that occur inside others have overloads too. The enclosing tables name kCategory and its
// like directly, so these overloads serve only a FromJson call on the inner record itself.
constexpr const auto& TableOf(std::type_identity<Category>) { return kCategory; }
constexpr const auto& TableOf(std::type_identity<SearchData>) { return kSearchData; }
constexpr const auto& TableOf(std::type_identity<CategoryResponse>) { return kCategoryResponse; }
constexpr const auto& TableOf(std::type_identity<Data>) { return kData; }
constexpr const auto& TableOf(std::type_identity<GooglePlaceAddResponse>) { return kGooglePlaceAddResponse; }
constexpr const auto& TableOf(std::type_identity<MapData>) { return kMapData; }
constexpr const auto& TableOf(std::type_identity<CheckinData>) { return kCheckinData; }
constexpr const auto& TableOf(std::type_identity<CheckInListResponse>) { return kCheckInListResponse; }
constexpr const auto& TableOf(std::type_identity<CalenderCheckinData>) { return kCalenderCheckinData; }
constexpr const auto& TableOf(std::type_identity<CalenderApiResponse>) { return kCalenderApiResponse; }
constexpr const auto& TableOf(std::type_identity<CheckAvailabilityResponse>) { return kCheckAvailabilityResponse; }
constexpr const auto& TableOf(std::type_identity<CategoryProgressData>) { return kCategoryProgressData; }
constexpr const auto& TableOf(std::type_identity<CategoryProgressResponse>) { return kCategoryProgressResponse; }
constexpr const auto& TableOf(std::type_identity<CollectibleProgressData>) { return kCollectibleProgressData; }
constexpr const auto& TableOf(std::type_identity<CollProgress>) { return kCollProgress; }

}  // namespace

// Declared in the header but defined only here, which keeps the tables and the macros out of the
// sources that include it.
template <class R>
platform::Result<R> FromJson(std::string_view body) {
  // The empty tag turns the type R into an overload choice at compile time, so nothing is looked
  // up by name at run time. The record's text fields are strings of their own, so a decoded record
  // does not depend on the body staying alive.
  return platform::json::Decode(body, TableOf(std::type_identity<R>{}));
}

// Other sources see only the declaration, so the code for each record has to be generated here. A
// call for a record missing from this list compiles but fails at link time. The lines must follow
// the TableOf overloads, because instantiating a record without one does not compile.
template platform::Result<Datum> FromJson<Datum>(std::string_view);
template platform::Result<LoginResponse> FromJson<LoginResponse>(std::string_view);
template platform::Result<RegisterResponse> FromJson<RegisterResponse>(std::string_view);
template platform::Result<UpdateProfileResponse> FromJson<UpdateProfileResponse>(std::string_view);
template platform::Result<ChnagePassResponse> FromJson<ChnagePassResponse>(std::string_view);
template platform::Result<OrderPlaceResponse> FromJson<OrderPlaceResponse>(std::string_view);
template platform::Result<ForgetPassResponse> FromJson<ForgetPassResponse>(std::string_view);
template platform::Result<Category> FromJson<Category>(std::string_view);
template platform::Result<SearchData> FromJson<SearchData>(std::string_view);
template platform::Result<CategoryResponse> FromJson<CategoryResponse>(std::string_view);
template platform::Result<Data> FromJson<Data>(std::string_view);
template platform::Result<GooglePlaceAddResponse> FromJson<GooglePlaceAddResponse>(std::string_view);
template platform::Result<MapData> FromJson<MapData>(std::string_view);
template platform::Result<CheckinData> FromJson<CheckinData>(std::string_view);
template platform::Result<CheckInListResponse> FromJson<CheckInListResponse>(std::string_view);
template platform::Result<CalenderCheckinData> FromJson<CalenderCheckinData>(std::string_view);
template platform::Result<CalenderApiResponse> FromJson<CalenderApiResponse>(std::string_view);
template platform::Result<CheckAvailabilityResponse> FromJson<CheckAvailabilityResponse>(std::string_view);
template platform::Result<CategoryProgressData> FromJson<CategoryProgressData>(std::string_view);
template platform::Result<CategoryProgressResponse> FromJson<CategoryProgressResponse>(std::string_view);
template platform::Result<CollectibleProgressData> FromJson<CollectibleProgressData>(std::string_view);
template platform::Result<CollProgress> FromJson<CollProgress>(std::string_view);

}  // namespace app

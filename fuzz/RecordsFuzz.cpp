// Every answer record of the backend client decoded from arbitrary bytes: the first byte picks
// the record, the rest is the body. A body that is not the record must come back as a failure,
// never as a crash, a hang or undefined behaviour.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/backend/ResponseRecords.h"

namespace {

template <class R>
void Decode(std::string_view body) {
  auto record = app::FromJson<R>(body);
  if (record) {
    // Touch the value so the decode cannot be optimised away.
    volatile bool ok = static_cast<bool>(record);
    (void)ok;
  } else {
    volatile size_t length = record.error().size();
    (void)length;
  }
}

using Decoder = void (*)(std::string_view);

constexpr Decoder kDecoders[] = {
    &Decode<app::Datum>,
    &Decode<app::LoginResponse>,
    &Decode<app::RegisterResponse>,
    &Decode<app::UpdateProfileResponse>,
    &Decode<app::ChnagePassResponse>,
    &Decode<app::OrderPlaceResponse>,
    &Decode<app::ForgetPassResponse>,
    &Decode<app::Category>,
    &Decode<app::SearchData>,
    &Decode<app::CategoryResponse>,
    &Decode<app::Data>,
    &Decode<app::GooglePlaceAddResponse>,
    &Decode<app::MapData>,
    &Decode<app::CheckinData>,
    &Decode<app::CheckInListResponse>,
    &Decode<app::CalenderCheckinData>,
    &Decode<app::CalenderApiResponse>,
    &Decode<app::CheckAvailabilityResponse>,
    &Decode<app::CategoryProgressData>,
    &Decode<app::CategoryProgressResponse>,
    &Decode<app::CollectibleProgressData>,
    &Decode<app::CollProgress>,
};
constexpr size_t kDecoderCount = sizeof(kDecoders) / sizeof(kDecoders[0]);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);
  kDecoders[data[0] % kDecoderCount](body);
  return 0;
}

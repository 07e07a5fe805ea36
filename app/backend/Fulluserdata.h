#pragma once
// The logged-in user as the app keeps it: the user record and the totals of the last login.
// Built by the app from an answer, never decoded.
#include <cstdint>
#include <string>
#include <utility>

#include "app/backend/ResponseRecords.h"

namespace app {

struct Fulluserdata {
  Datum _data;
  std::int32_t total_rewardpoint = 0;
  std::string total_checkin;
  std::int32_t total_category = 0;
  std::int32_t used_category = 0;
  std::int32_t total_collectable = 0;
  std::int32_t used_collectable = 0;

  Fulluserdata() = default;
  Fulluserdata(Datum data, std::int32_t rewardPoints, std::string checkins, std::int32_t categoriesTotal,
               std::int32_t categoriesUsed, std::int32_t collectiblesTotal, std::int32_t collectiblesUsed)
      : _data(std::move(data)),
        total_rewardpoint(rewardPoints),
        total_checkin(std::move(checkins)),
        total_category(categoriesTotal),
        used_category(categoriesUsed),
        total_collectable(collectiblesTotal),
        used_collectable(collectiblesUsed) {}
};

}  // namespace app

#pragma once
// The check-ins of one day group of the history list. The list is shared with the group's
// card container, so the two always hold the same entries.
#include <memory>
#include <vector>

#include "app/backend/ResponseRecords.h"

namespace app {

using CheckinList = std::shared_ptr<std::vector<CheckinData>>;

struct VariousDate {
  CheckinList _innerData = std::make_shared<std::vector<CheckinData>>();
};

}  // namespace app

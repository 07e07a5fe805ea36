#pragma once
// Decoding an answer body in a callback: a body that is not the record (an HTML error page,
// say) is written to the debug log and the caller stops there.
#include <string>

#include "app/backend/ResponseRecords.h"
#include "platform/engine/Debug.h"

namespace app {

template <class R>
platform::Result<R> DecodeAnswer(const std::string& body, const char* what) {
  auto record = FromJson<R>(body);
  if (!record) platform::Debug::LogError(std::string(what) + " could not be read: " + record.error());
  return record;
}

}  // namespace app

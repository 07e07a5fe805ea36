#pragma once
// Decoding an answer body in a callback: a body that is not the record (an HTML error page,
// say) is written to the debug log and the caller stops there.
#include <string>

#include "app/backend/ResponseRecords.h"
#include "platform/engine/Debug.h"

namespace app {

class UIManager;

template <class R>
platform::Result<R> DecodeAnswer(const std::string& body, const char* what) {
  auto record = FromJson<R>(body);
  if (!record) platform::Debug::LogError(std::string(what) + " could not be read: " + record.error());
  return record;
}

// Shows a refused answer's message in the shell's message popup (`shell`, or the one shell).
void ShowRefusal(const std::string& message, UIManager* shell);

// Decoding an answer the backend may refuse: status "0" shows the backend's message and the
// caller stops, as it does for a body that cannot be read. What comes back was accepted.
template <class R>
platform::Result<R> DecodeAccepted(const std::string& body, const char* what, UIManager* shell = nullptr) {
  auto record = DecodeAnswer<R>(body, what);
  if (record && record->status_code == "0") {
    ShowRefusal(record->message, shell);
    return platform::Failure(std::string(what) + " refused: " + record->message);
  }
  return record;
}

}  // namespace app

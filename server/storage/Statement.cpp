/*
 * Passes each call to the storage's backend and skips it when there is none, so a Broken statement
 * can go through a whole chain of binds and fails only when run.
 */
#include "server/storage/Statement.h"

namespace server {

Statement Statement::Broken(std::string error) {
  Statement st;
  st.error_ = std::move(error);
  return st;
}

Statement& Statement::Bind(int index, std::string_view text) {
  if (backend_) backend_->BindText(index, text);
  return *this;
}

Statement& Statement::Bind(int index, int64_t value) {
  if (backend_) backend_->BindInt(index, value);
  return *this;
}

Statement& Statement::Bind(int index, double value) {
  if (backend_) backend_->BindReal(index, value);
  return *this;
}

Statement& Statement::BindNull(int index) {
  if (backend_) backend_->BindNull(index);
  return *this;
}

Statement& Statement::Bind(int index, const std::optional<int64_t>& value) {
  return value ? Bind(index, *value) : BindNull(index);
}

// Rows, if any come, are stepped over and dropped.
bool Statement::Run() {
  while (Step()) {
  }
  return !Failed();
}

}  // namespace server

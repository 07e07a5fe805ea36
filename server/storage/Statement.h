#pragma once
// One prepared statement with bound parameters; every value reaches SQL this way. Parameters
// are written ?1, ?2 ... (or ?) in the SQL text of both storages, and numbered from 1.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace server {

// What a storage implements for one statement (SQLite's or PostgreSQL's).
class StatementBackend {
 public:
  virtual ~StatementBackend() = default;
  virtual void BindText(int index, std::string_view text) = 0;
  virtual void BindInt(int index, int64_t value) = 0;
  virtual void BindReal(int index, double value) = 0;
  virtual void BindNull(int index) = 0;
  virtual bool Step() = 0;
  virtual void Reset() = 0;
  virtual bool Failed() const = 0;
  virtual const std::string& Error() const = 0;
  virtual bool ConstraintViolated() const = 0;
  virtual bool IsNull(int column) const = 0;
  virtual std::string Text(int column) const = 0;
  virtual int64_t Int(int column) const = 0;
  virtual double Real(int column) const = 0;
};

class Statement {
 public:
  // A statement whose SQL did not compile: it fails every step with `error`.
  static Statement Broken(std::string error);
  explicit Statement(std::unique_ptr<StatementBackend> backend) : backend_(std::move(backend)) {}

  bool Ok() const { return backend_ != nullptr; }
  const std::string& Error() const { return backend_ ? backend_->Error() : error_; }

  Statement& Bind(int index, std::string_view text);
  Statement& Bind(int index, const char* text) { return Bind(index, std::string_view(text)); }
  Statement& Bind(int index, const std::string& text) { return Bind(index, std::string_view(text)); }
  Statement& Bind(int index, int64_t value);
  Statement& Bind(int index, int value) { return Bind(index, static_cast<int64_t>(value)); }
  Statement& Bind(int index, double value);
  Statement& BindNull(int index);
  Statement& Bind(int index, const std::optional<int64_t>& value);

  // True while a row is available; false at the end or on error (see Failed()).
  bool Step() { return backend_ && backend_->Step(); }
  // Runs a statement that returns no rows; true when it completed.
  bool Run();
  // Makes the statement ready to run again with new bindings (bulk inserts).
  void Reset() {
    if (backend_) backend_->Reset();
  }
  bool Failed() const { return !backend_ || backend_->Failed(); }
  // A UNIQUE, CHECK or foreign-key rule refused the last step.
  bool ConstraintViolated() const { return backend_ && backend_->ConstraintViolated(); }

  bool IsNull(int column) const { return backend_->IsNull(column); }
  std::string Text(int column) const { return backend_->Text(column); }
  int64_t Int(int column) const { return backend_->Int(column); }
  double Real(int column) const { return backend_->Real(column); }

 private:
  Statement() = default;
  std::unique_ptr<StatementBackend> backend_;
  std::string error_;
};

}  // namespace server

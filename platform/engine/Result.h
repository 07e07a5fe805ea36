#pragma once
// The tree's one result type: a value, or the text of the error that kept it from being made.
// Failures are ordinary values, never exceptions; the text goes to a log or a message as it
// stands. `Result<void>` is the form for operations that give nothing back.
//
//   Result<Texture> Decode(...) { if (bad) return Failure("not a PNG"); return texture; }
//   if (auto decoded = Decode(bytes)) Use(*decoded); else Log(decoded.error());
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace platform {

// The error half of a result. It has to be spelled out, so that a Result<std::string> never
// mistakes a text value for an error or the other way round.
class Failure {
 public:
  explicit Failure(std::string text) : text_(std::move(text)) {}

  const std::string& text() const& noexcept { return text_; }
  std::string text() && noexcept { return std::move(text_); }

 private:
  std::string text_;
};

namespace detail {
inline const std::string& NoErrorText() {
  static const std::string empty;
  return empty;
}
// Reading the value of a failed result is a programming error, like reading past a vector's end.
[[noreturn]] inline void ThrowNoValue(const std::string& error) {
  throw std::logic_error("the value of a failed Result was read; its error: " + error);
}
}  // namespace detail

template <class T>
class [[nodiscard]] Result {
  static_assert(!std::is_reference_v<T>, "a Result holds its value");
  static_assert(!std::is_same_v<std::remove_cv_t<T>, Failure>, "a Failure is the error, not a value");

 public:
  // A value, or anything a value can be made from: `return texture;`, `return "text";`.
  // The constraint keeps Result and Failure away, so copies and moves still go to their own
  // constructors.
  // NOLINTBEGIN(bugprone-forwarding-reference-overload)
  template <class U = T>
  requires(std::is_constructible_v<T, U> && !std::is_same_v<std::remove_cvref_t<U>, Result> &&
           !std::is_same_v<std::remove_cvref_t<U>, Failure>) Result(U&& value)
      : state_(std::in_place_index<0>, std::forward<U>(value)) {}
  // NOLINTEND(bugprone-forwarding-reference-overload)
  Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}

  explicit operator bool() const noexcept { return state_.index() == 0; }

  T& value() & { return *Checked(); }
  const T& value() const& { return *Checked(); }
  T&& value() && { return std::move(*Checked()); }
  T* operator->() { return Checked(); }
  const T* operator->() const { return Checked(); }
  T& operator*() & { return *Checked(); }
  const T& operator*() const& { return *Checked(); }
  T&& operator*() && { return std::move(*Checked()); }

  template <class U>
  T value_or(U&& fallback) const& {
    return *this ? std::get<0>(state_) : static_cast<T>(std::forward<U>(fallback));
  }
  template <class U>
  T value_or(U&& fallback) && {
    return *this ? std::move(std::get<0>(state_)) : static_cast<T>(std::forward<U>(fallback));
  }

  // Why there is no value; empty on success.
  const std::string& error() const noexcept {
    const Failure* failure = std::get_if<1>(&state_);
    return failure ? failure->text() : detail::NoErrorText();
  }

 private:
  T* Checked() {
    if (T* value = std::get_if<0>(&state_)) return value;
    detail::ThrowNoValue(error());
  }
  const T* Checked() const {
    if (const T* value = std::get_if<0>(&state_)) return value;
    detail::ThrowNoValue(error());
  }

  std::variant<T, Failure> state_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;  // success: `return {};`
  Result(Failure failure) : failure_(std::move(failure)) {}

  explicit operator bool() const noexcept { return !failure_; }
  const std::string& error() const noexcept { return failure_ ? failure_->text() : detail::NoErrorText(); }

 private:
  std::optional<Failure> failure_;
};

}  // namespace platform

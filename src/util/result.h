/*
 * Carries either a value or an error text out of a call, so that failure travels as an ordinary
 * return value. Both constructors are implicit, which lets a function return its value directly or
 * the Failure that fail() builds. Callers test ok() first, then read value() or error(); failure()
 * repacks the text to pass it on as a Result of another type.
 */
#pragma once
// A value or a human-readable error text: what every command and most helpers return.
#include <string>
#include <utility>
#include <variant>

namespace md {

struct Failure {
  std::string text;
};

inline Failure fail(std::string text) { return Failure{std::move(text)}; }

template <class T>
class [[nodiscard]] Result {
 public:
  // Building by index keeps the two states apart even when T is std::string: index 0 is a value,
  // index 1 an error.
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure.text)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // On a failed result std::get throws std::bad_variant_access.
  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const std::string& error() const { return std::get<1>(state_); }
  Failure failure() const { return Failure{error()}; }

 private:
  std::variant<T, std::string> state_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure failure) : failed_(true), error_(std::move(failure.text)) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  // Empty on success, where the general template's error() would throw.
  const std::string& error() const { return error_; }
  Failure failure() const { return Failure{error_}; }

 private:
  bool failed_ = false;
  std::string error_;
};

}  // namespace md

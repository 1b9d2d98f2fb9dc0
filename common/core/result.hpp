/*
 * Holds either a T or an Error in one variant, with index 0 as the value side. The value accessors
 * only assert ok(), so they depend on the caller checking it first. Result<void> has no value, so
 * it keeps just the error text and a failed flag.
 */
#pragma once
// Result<T>: a value or the error text the system shows. Fallible operations
// return it; nothing throws across module boundaries.
#include <cassert>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace sorn {

// The error side of a Result: the exact text shown to the user or caller.
struct Error {
  std::string text;
};

inline Error fail(std::string text) { return Error{std::move(text)}; }

template <class T>
class [[nodiscard]] Result {
 public:
  Result(const T& value) : state_(std::in_place_index<0>, value) {}
  Result(T&& value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}
  // Lets a Result<T> be built from anything T can be built from, e.g. a Result<std::string> from a
  // string literal. The exclusions leave T, Error and Result itself to the exact constructors.
  template <class U>
    requires(std::is_constructible_v<T, U &&> && !std::is_same_v<std::decay_t<U>, T> &&
             !std::is_same_v<std::decay_t<U>, Error> && !std::is_same_v<std::decay_t<U>, Result>)
  Result(U&& value) : state_(std::in_place_index<0>, T(std::forward<U>(value))) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // Callers check ok() first.
  T& value() & { assert(ok()); return std::get<0>(state_); }
  const T& value() const& { assert(ok()); return std::get<0>(state_); }
  T&& value() && { assert(ok()); return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const std::string& error() const { assert(!ok()); return std::get<1>(state_).text; }
  Error take_error() && { assert(!ok()); return std::get<1>(std::move(state_)); }

  // Copies the held value when ok, otherwise moves out the fallback taken by value.
  T value_or(T fallback) const& { return ok() ? value() : std::move(fallback); }

 private:
  std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  // ok() reads failed_ alone, never the text, so the failure flag does not depend on what the
  // message says.
  Result(Error error) : error_(std::move(error.text)), failed_(true) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { assert(failed_); return error_; }
  Error take_error() && { return Error{std::move(error_)}; }

 private:
  std::string error_;
  bool failed_ = false;
};

inline Result<void> success() { return {}; }

}  // namespace sorn

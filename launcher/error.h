#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace norvane {

// A failure, carried as a value. The text is what follows a French prefix in
// the log and the message boxes (often the system's own message).
struct Error {
  std::string text;
};

// How a step that gives nothing back ended: done, or the error that stopped
// it. True means done, as for Result.
class [[nodiscard]] Outcome {
public:
  Outcome() = default;
  Outcome(Error error) : error_(std::move(error)) {}
  static Outcome success() { return Outcome(); }

  bool ok() const { return !error_; }
  bool failed() const { return error_.has_value(); }
  explicit operator bool() const { return ok(); }
  const Error& error() const { return *error_; }

private:
  std::optional<Error> error_;
};

// A value or the error that prevented it.
template <class T> class [[nodiscard]] Result {
public:
  Result(T value) : state_(std::move(value)) {}
  Result(Error error) : state_(std::move(error)) {}

  bool ok() const { return std::holds_alternative<T>(state_); }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<T>(state_); }
  const T& value() const { return std::get<T>(state_); }
  const Error& error() const { return std::get<Error>(state_); }

private:
  std::variant<T, Error> state_;
};

} // namespace norvane

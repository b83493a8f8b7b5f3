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

// No value means success.
using Status = std::optional<Error>;

// A value or the error that prevented it.
template <class T> class Result {
public:
  Result(T value) : state_(std::move(value)) {}
  Result(Error error) : state_(std::move(error)) {}

  bool ok() const { return std::holds_alternative<T>(state_); }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<T>(state_); }
  const T& value() const { return std::get<T>(state_); }
  const Error& error() const { return std::get<Error>(state_); }
  Status status() const {
    if (ok()) return std::nullopt;
    return error();
  }

private:
  std::variant<T, Error> state_;
};

} // namespace norvane

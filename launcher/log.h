#pragma once

// The launcher log, shared with the app script: one line per entry,
// "[yyyy-MM-dd HH:mm:ss] message" + CR LF, appended with one write.

#include "error.h"
#include "platform.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

namespace norvane {

// One value for a placeholder: %s text, %d integer, %v an outcome or an
// error; an outcome without error prints "<nil>".
class LogArg {
public:
  LogArg(const char* text) : text_(text ? text : "") {}
  LogArg(const std::string& text) : text_(text) {}
  LogArg(std::string_view text) : text_(text) {}
  template <class T, std::enable_if_t<std::is_integral_v<T>, int> = 0> LogArg(T value) : text_(std::to_string(value)) {}
  LogArg(const Outcome& outcome) : text_(outcome.failed() ? outcome.error().text : "<nil>") {}
  LogArg(const Error& error) : text_(error.text) {}
  const std::string& text() const { return text_; }

private:
  std::string text_;
};

std::string formatMessage(std::string_view format, std::initializer_list<LogArg> values);
std::string formatLogLine(const sys::LocalTime& time, std::string_view message);

// Set once by the run flow before the first line; every write reads it.
void setLogPath(std::string path);
const std::string& logPath();

// Appends one entry; a missing path or a file that cannot be opened drops it.
void logLine(std::string_view message);

template <class... Args> void logf(std::string_view format, const Args&... values) {
  logLine(formatMessage(format, {LogArg(values)...}));
}

} // namespace norvane

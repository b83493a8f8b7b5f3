#include "log.h"

#include <cstdio>

namespace norvane {
namespace {
std::string& logPathStorage() {
  static std::string path;
  return path;
}
} // namespace

std::string formatMessage(std::string_view format, std::initializer_list<LogArg> values) {
  std::string out;
  auto next = values.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    if (c != '%' || i + 1 == format.size()) {
      out += c;
      continue;
    }
    char verb = format[++i];
    if (verb == '%') {
      out += '%';
    } else if (next != values.end()) {
      out += next->text();
      ++next;
    } else {
      out += "%!";
      out += verb;
      out += "(MISSING)";
    }
  }
  return out;
}

std::string formatLogLine(const sys::LocalTime& t, std::string_view message) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "[%04d-%02d-%02d %02d:%02d:%02d] ", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  std::string line = stamp;
  line.append(message);
  line += "\r\n";
  return line;
}

void setLogPath(std::string path) { logPathStorage() = std::move(path); }
const std::string& logPath() { return logPathStorage(); }

void logLine(std::string_view message) {
  const std::string& path = logPath();
  if (path.empty()) return;
  auto file = sys::openAppend(path);
  if (!file) return;
  // A failed write is not reported either: logging never stops the launcher.
  (void)file.value().write(formatLogLine(sys::localTime(), message));
}

} // namespace norvane

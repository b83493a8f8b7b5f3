#include "log.h"

#include "text.h"

namespace norvane {
namespace {
// Namespace scope rather than a function's static: constant-initialized, so
// it needs no guard (whose code pulls in the exception machinery).
std::string gLogPath;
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
  std::string line = "[" + zeroPadded(t.year, 4) + "-" + zeroPadded(t.month, 2) + "-" + zeroPadded(t.day, 2) + " " +
                     zeroPadded(t.hour, 2) + ":" + zeroPadded(t.minute, 2) + ":" + zeroPadded(t.second, 2) + "] ";
  line.append(message);
  line += "\r\n";
  return line;
}

void setLogPath(std::string path) { gLogPath = std::move(path); }
const std::string& logPath() { return gLogPath; }

void logLine(std::string_view message) {
  const std::string& path = logPath();
  if (path.empty()) return;
  auto file = sys::openAppend(path);
  if (!file) return;
  // A failed write is not reported either: logging never stops the launcher.
  (void)file.value().write(formatLogLine(sys::localTime(), message));
}

} // namespace norvane

#pragma once

// Knobs of the Linux platform layer, for the unit tests: an environment of its
// own, a chosen exe path, message boxes recorded and answered, extra time on
// the monotonic clock while a child runs.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace norvane::sys::fake {

struct Box {
  std::string title;
  std::string text;
  unsigned style;
};

// Environment from the real one, no recorded boxes, answer 0, no extra time.
void reset();
void setEnv(const std::string& name, std::optional<std::string> value);
void setExePath(std::string path);
void setBoxAnswer(int answer);
const std::vector<Box>& boxes();
const std::string& appUserModelID();
// Added to the clock each time a child's wait ends, so a test child that ends
// at once can stand for one that ran for this long.
void setChildExtraTime(std::int64_t ns);
// What bringing the running app's window to the front reports (default: it
// could not), and the process ids it was asked for.
void setFrontAnswer(bool broughtToFront);
const std::vector<unsigned long>& frontRequests();

} // namespace norvane::sys::fake

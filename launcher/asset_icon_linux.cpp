#include "assets.h"

namespace norvane {

// The test build has no resources; it carries the icon among the assets.
std::optional<std::string> iconFromResources() { return std::nullopt; }

} // namespace norvane

#include "uninstall.h"

namespace norvane {

// Nothing to remove yet: no installation is ever made.
int runUninstall() { return 0; }

} // namespace norvane

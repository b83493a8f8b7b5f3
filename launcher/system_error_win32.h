#pragma once

// The system's text for a Win32 error code, in the user's language, as the
// launcher puts it after its French prefixes.

#include "error.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace norvane::sys {

Error systemError(DWORD code);
// systemError of GetLastError().
Error lastError();

} // namespace norvane::sys

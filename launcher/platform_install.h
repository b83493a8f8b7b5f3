#pragma once

// What the installation needs from the system beyond platform.h: the shell's
// folders and a console program started without waiting.

#include "error.h"
#include "platform.h"

#include <string>

namespace norvane::sys {

// The shell's Desktop and Start menu Programs folders of the current user
// (following redirection); empty when the lookup fails.
std::string shellDesktopFolder();
std::string shellProgramsFolder();

// Starts `cmdPath` with "/c" and the command text, without a console window
// and without waiting. Its standard handles are not redirected (timeout
// refuses redirected input); it runs in `workDir`.
Result<Process> startCommandText(const std::string& cmdPath, const std::string& commandText,
                                 const std::string& workDir);

} // namespace norvane::sys

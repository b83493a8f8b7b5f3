#pragma once

// Services shared by every step of the launcher: the message box styles, the
// config files' copy, the failure box, the log tail, hidden console programs,
// and the install paths.

#include "error.h"
#include "log.h"
#include "text.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace norvane {

inline constexpr std::string_view kVersion = "1.0.0";
inline constexpr std::string_view kAppUserModelID = "Norvane.App";
// The Google client's files that travel with the launcher, in copy order.
inline constexpr std::array<std::string_view, 2> kConfigFileNames = {"google-client-id.txt",
                                                                     "google-client-secret.txt"};

// user32 message box styles used by the launcher.
inline constexpr unsigned kBoxError = 16;       // MB_OK + MB_ICONERROR
inline constexpr unsigned kBoxYesNoCancel = 35; // MB_YESNOCANCEL + MB_ICONQUESTION
inline constexpr unsigned kBoxYesNo = 36;       // MB_YESNO + MB_ICONQUESTION
inline constexpr unsigned kBoxInfo = 64;        // MB_OK + MB_ICONINFORMATION
inline constexpr int kIdCancel = 2;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

// Copies those of the Google client's files that lie in `fromDir` into
// `toDir`, each write best effort, and returns their names in copy order.
std::vector<std::string_view> copyConfigFiles(const std::string& fromDir, const std::string& toDir);

// The failure box text around a reason.
std::string failureBoxText(std::string_view reason, std::string_view logPath);
// Logs "ECHEC : " + reason and shows the failure box. Returns the exit code
// (1) that the caller must end the process with at once.
[[nodiscard]] int fail(std::string_view reason);

// The last n lines of the launcher log, empty when it cannot be read.
std::string tailLog(std::size_t n);

// Runs a console program without a window, logs what it printed, and returns
// the start failure or "exit status N".
Outcome runHidden(const std::string& program, const std::vector<std::string>& args);

// Joins path parts with the system's separator.
std::string joinSys(std::initializer_list<std::string_view> parts);
std::string dirSys(std::string_view path);
// A variable that is set and not empty.
std::optional<std::string> envNonEmpty(std::string_view name);

// Install folder: Norvane in LOCALAPPDATA, else in the temporary folder.
std::string installDir();
std::string installedExe();
// Work folder: Norvane in APPDATA, else in the temporary folder.
std::string workDir();

// Looks a program name up along PATH. Only absolute entries count: a
// relative one ("bin", ".") would resolve against whatever folder the
// launcher was started from. Empty when nothing is found.
std::string searchPath(std::string_view name);
// A bare program name ("reg.exe") looked up along PATH, reg.exe and cmd.exe
// in the system folder first; a path is kept.
Result<std::string> resolveProgram(const std::string& program);

} // namespace norvane

#pragma once

// Runs the shipped Norvane.exe under Wine in one prefix shared by every case
// of this binary, with a stand-in for Windows PowerShell.

#include <string>
#include <vector>

namespace wine {

struct Run {
  int exitCode = -1;
  std::string log;    // the whole launcher log after the run
  std::string record; // what the stand-in PowerShell recorded ("" when it did not run)
};

// The prefix's C: drive on the host.
const std::string& driveC();
// The launcher's work folder (Norvane in the prefix's APPDATA), on the host.
const std::string& workFolder();
// Host path of a C:\ path.
std::string hostPath(const std::string& windowsPath);

// Copies dist/Norvane.exe to C:\dl\Norvane.exe (log beside it, cleared) and
// runs it; the stand-in exits with `exitCode` after `sleepMs`.
Run runNorvane(const std::vector<std::string>& args, int exitCode, int sleepMs);
// The same through Wine's cmd.exe, after "set" commands ("NAME=value").
Run runNorvaneFromCmd(const std::vector<std::string>& sets, const std::vector<std::string>& args, int exitCode,
                      int sleepMs);

// Runs a program (host or Windows path) and its arguments in the prefix,
// headless, with no input; returns its exit status.
int runProgram(const std::vector<std::string>& args);

// The bytes of an asset as the shipped exe carries them: the copy its build
// embedded when dist/Norvane.exe is that build's exe, else launcher/assets.
std::string shippedAsset(const std::string& name);

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
// The lines of a CR LF log, time stamps removed where present.
std::vector<std::string> messages(const std::string& log);

} // namespace wine

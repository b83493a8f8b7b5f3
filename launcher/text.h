#pragma once

// Text and path helpers of the launcher, free of any system call.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace norvane {

// Unicode simple case folding of UTF-8 text (invalid bytes are kept as they are).
std::string foldCase(std::string_view text);
bool equalFold(std::string_view a, std::string_view b);

// Lexical clean-up: both slashes count as separators and become `sep`,
// repeated separators collapse, "." parts vanish, ".." removes the part before
// it, no trailing separator except after a root ("C:\", "\\server\share", "\").
std::string cleanPath(std::string_view path, char sep);
// Joins with one separator and cleans; empty parts are skipped.
std::string joinPath(std::initializer_list<std::string_view> parts, char sep);
// The folder part of a path ("" when there is none).
std::string dirName(std::string_view path, char sep);
// Whether a path names a place without help from the current folder or
// drive: "/..." with sep '/'; "C:\...", "C:/..." or "\\server\share" with sep '\\'.
bool isAbsolutePath(std::string_view path, char sep);
// Windows paths compared after clean-up, without regard to case.
bool samePath(std::string_view a, std::string_view b);

// "850ms", "0s", "3.5s", "1m2.045s", "1h0m5s", after rounding to the millisecond.
std::string durationText(std::int64_t ns);

// A non-negative number in decimal, with leading zeros to at least `width`
// digits (no printf: its C99 formatter is most of a libc's float code).
std::string zeroPadded(std::int64_t value, int width);
// An end without error in under three seconds, on the unrounded time.
bool isQuickExit(std::int64_t ns);

// The last n lines of a log text: trailing CR and LF dropped, split at LF.
std::string tailText(std::string_view text, std::size_t n);

struct Arguments {
  bool install = false;
  bool portable = false;
  bool diagnostic = false;
  bool uninstall = false; // met during the scan; the scan stops there
};
// `diagnostic` is the flag taken from NORVANE_DIAGNOSTIC.
Arguments scanArguments(const std::vector<std::string>& args, bool diagnostic);
// Only the exact value "1" sets the flag.
bool diagnosticFromEnv(const std::optional<std::string>& value);

// The name part of a "NAME=value" entry (a leading '=' belongs to the name,
// as in Windows' "=C:=C:\dir").
std::string_view envName(std::string_view entry);
// Base environment plus the added variables in order; a base entry of the
// same name, in any letter case, is dropped so the added value wins.
std::vector<std::string> mergeEnvironment(const std::vector<std::string>& base,
                                          const std::vector<std::pair<std::string, std::string>>& added);

// One argument quoted for the Microsoft C runtime / CommandLineToArgvW rules.
std::string quoteArgument(std::string_view arg);
// Program and arguments as one Windows command line.
std::string buildCommandLine(std::string_view program, const std::vector<std::string>& args);

std::string trimSpace(std::string_view text);
// Arguments joined by single spaces, unquoted (as the log shows them).
std::string joinArgs(const std::vector<std::string>& args);

} // namespace norvane

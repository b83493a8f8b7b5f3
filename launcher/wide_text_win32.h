#pragma once

// UTF-8 <-> UTF-16 for the Win32 calls. Header-only so the Wine stand-ins,
// built as programs of their own, share it.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>
#include <string_view>

namespace norvane::sys {

// MB_ERR_INVALID_CHARS in `flags` turns malformed UTF-8 into "" instead of
// replacement characters.
inline std::wstring widen(std::string_view text, DWORD flags = 0) {
  if (text.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, flags, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, flags, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

inline std::string narrow(std::wstring_view text) {
  if (text.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

} // namespace norvane::sys

#include "system_error_win32.h"

#include "text.h"
#include "unique_handle_win32.h"
#include "wide_text_win32.h"

#include <string>

namespace norvane::sys {

Error systemError(DWORD code) {
  // With ALLOCATE_BUFFER the buffer argument is where the new block's address goes.
  UniqueLocalMem<wchar_t*> buffer;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<wchar_t*>(buffer.put()), 0, nullptr);
  std::string text = n && buffer ? trimSpace(narrow(std::wstring_view(buffer.get(), n))) : "";
  if (text.empty()) {
    // Built by appending: GCC 12 warns (falsely) about operator+ on a literal.
    text = "erreur systeme ";
    text += std::to_string(code);
  }
  return Error{text};
}

Error lastError() { return systemError(GetLastError()); }

} // namespace norvane::sys

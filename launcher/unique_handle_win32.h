#pragma once

// The Win32 handle kinds, one line each. Header-only so the Wine stand-ins,
// built as programs of their own, can share it.

#include "unique_resource.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <objbase.h>

namespace norvane::sys {

// Plain functions (not the imported ones) so that their addresses are
// constants a template can take.
inline void closeHandle(HANDLE h) { CloseHandle(h); }
inline void localFree(void* p) { LocalFree(p); }
inline void coTaskMemFree(void* p) { CoTaskMemFree(p); }
inline void freeEnvironmentStrings(wchar_t* p) { FreeEnvironmentStringsW(p); }
inline void unmapView(void* p) { UnmapViewOfFile(p); }
inline void deleteAttributeList(LPPROC_THREAD_ATTRIBUTE_LIST l) { DeleteProcThreadAttributeList(l); }

using UniqueHandle = UniqueResource<HANDLE, closeHandle>;         // empty: null
using UniqueFileHandle = UniqueResource<HANDLE, closeHandle, -1>; // empty: INVALID_HANDLE_VALUE
template <class T> using UniqueLocalMem = UniqueResource<T, localFree>;
using UniqueCoTaskString = UniqueResource<wchar_t*, coTaskMemFree>;
using UniqueEnvironmentStrings = UniqueResource<wchar_t*, freeEnvironmentStrings>;
using UniqueMapView = UniqueResource<void*, unmapView>;
using UniqueAttributeList = UniqueResource<LPPROC_THREAD_ATTRIBUTE_LIST, deleteAttributeList>;

} // namespace norvane::sys

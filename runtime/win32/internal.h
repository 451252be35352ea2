// What the runtime's Windows files share: names turned into the system's
// wide form, the one way an existing file is opened by its name, the
// system's error codes turned into the errno values the rest of the program
// speaks, and the runtime's file handles for the system's own.
//
// The program speaks UTF-8 everywhere, names too: a name comes in UTF-8
// (from the arguments, or as the program's own) and goes to the system in
// its wide form, and what the system names (the current folder) comes back
// as UTF-8, so that a name in any script survives whatever the code page.
#pragma once

// The system's headers without the parts the runtime never uses, some of
// whose macros take the runtime's own names (OpenPrinter).
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>

#include "runtime/port.h"

namespace runtime {

// `name` (UTF-8) as a wide string into `wide`. Returns false for a name
// that does not fit or is no UTF-8.
bool WideName(const char* name, wchar_t (&wide)[kFileNameSize]);

// The wide string `wide` into `name`, in UTF-8; "" when it does not fit.
void NarrowName(const wchar_t* wide, char (&name)[kFileNameSize]);

// The wide string `wide` in UTF-8.
std::string Utf8FromWide(const wchar_t* wide);

// The errno value that says what the system error `error` (GetLastError)
// means, as near as one does.
int ErrnoFromSystem(DWORD error);

// Opens what exists at `name` (UTF-8) with `access` (0 to ask the system
// what it is without reading or writing it) and `flags`, shared with other
// readers and writers, as a file another program has open is read on every
// other system too. A device's name (CON, LPT1, ...) opens the device,
// whatever the folder holds. On failure returns INVALID_HANDLE_VALUE with
// the system's `error` (ERROR_INVALID_NAME for a name that is no UTF-8).
HANDLE OpenExisting(const char* name, DWORD access, DWORD& error,
                    DWORD flags = FILE_ATTRIBUTE_NORMAL);

// What the open handle `handle` is: a file, a character device, a pipe, or
// kNone for what the system does not say.
FileKind KindOfHandle(HANDLE handle);

// Whether `name` (UTF-8) names a folder.
bool IsFolder(const char* name);

// The system's handle that the runtime's `file` is, and back.
inline HANDLE AsHandle(FileHandle file) {
  return reinterpret_cast<HANDLE>(file);
}
inline FileHandle AsFileHandle(HANDLE handle) {
  return reinterpret_cast<FileHandle>(handle);
}

}  // namespace runtime

// What the runtime's Windows files share: names turned into the system's
// wide form, the system's error codes turned into the errno values the rest
// of the program speaks, and descriptors for the system's handles.
//
// The program speaks UTF-8 everywhere, names too: a name comes in UTF-8
// (from the arguments, see arguments.h, or as the program's own) and goes
// to the system in its wide form, and what the system names (the current
// folder) comes back as UTF-8, so that a name in any script survives
// whatever the code page.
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

#include "runtime/folder.h"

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

// A descriptor of the C runtime for the open handle `handle`, which it then
// owns (closing the descriptor closes the handle); -1 when none can be had,
// and the handle is closed.
int DescriptorForHandle(HANDLE handle, int flags);

// What the open handle `handle` is: a file, a character device, a pipe, or
// kNone for what the system does not say.
FileKind KindOfHandle(HANDLE handle);

// Whether `wide` names a folder.
bool IsFolder(const wchar_t* wide);

// The system's handle behind the descriptor `fd`.
HANDLE HandleOf(int fd);

}  // namespace runtime

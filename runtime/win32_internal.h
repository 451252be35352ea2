// What the runtime's Windows files share: names turned into the system's
// wide form, the system's error codes turned into the errno values the rest
// of the program speaks, and descriptors for the system's handles.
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

#include "runtime/folder.h"

namespace runtime {

// `name` (in the system's ANSI code page, as the program's arguments come)
// as a wide string into `wide`. Returns false for a name that does not fit
// or cannot be converted.
bool WideName(const char* name, wchar_t (&wide)[kFileNameSize]);

// The wide string `wide` into `name`, in the ANSI code page.
void NarrowName(const wchar_t* wide, char (&name)[kFileNameSize]);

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

// Small services of the operating system that the runtime's portable files
// need (system_posix.cpp, system_win32.cpp; ErrorDescription, in
// error_status.h, is theirs too).
#pragma once

#include <cstdint>

namespace runtime {

// Where the program's image starts in memory, which the runtime error line
// counts its address from.
uintptr_t ProgramStart();

// Whether the printer can be handed over as an open descriptor here
// (printer_posix.cpp, printer_win32.cpp).
bool PrinterHandOverOffered();

}  // namespace runtime

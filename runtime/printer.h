// The printer: whatever the name LPT1 in the current folder stands for. A
// plain file collects the printout (created if missing, appended to, never
// truncated, so earlier printouts are kept); a symbolic link can lead to a
// printer device; a named pipe can feed a spooler.
#pragma once

#include "runtime/text_output.h"

namespace runtime {

inline constexpr const char* kPrinterName = "LPT1";

// Opens the printer once at start-up; it stays open until the process ends.
// A failure only sets the error status. Never blocks: a named pipe that no
// one reads fails at once.
void OpenPrinter();

// The printer's text output.
TextOutput& Printer();

}  // namespace runtime

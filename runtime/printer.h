// The printer: whatever the name LPT1 in the current folder stands for. A
// plain file collects the printout (created if missing, appended to, never
// truncated, so earlier printouts are kept); a symbolic link can lead to a
// printer device; a named pipe can feed a spooler.
//
// Nothing else is accepted: no block device, no link into a missing target
// (its target is never created), no link that belongs to neither the
// operator nor root in a folder that others may write to, and, in a sticky
// folder that anyone may write to, no file or pipe that belongs to neither
// the operator nor the folder's owner.
//
// What is decided and what is opened are the same file: the entry is pinned
// first, judged from what was pinned, and then exactly that is opened (the
// pinned link's own target, or the pinned file itself), so that nobody who
// may write to the folder can swap the name in between.
//
// That is the name on a POSIX system; on Windows LPT1 is the system's own
// printer device. Each system opens the name, and tells beforehand what the
// open would come to, with OpenPrinterDevice and ForecastPrinter (port.h).
#pragma once

#include "runtime/port.h"
#include "runtime/text_output.h"

namespace runtime {

inline constexpr const char* kPrinterName = "LPT1";

// Opens the printer once at start-up; it stays open until the process ends.
// A failure only sets the error status. Never blocks: a named pipe that no
// one reads fails at once.
void OpenPrinter();

// The printer handed over already open, as `file`, by the program that
// starts titlelist (a wrapper that passes the printout on to a print queue);
// then OpenPrinter takes it instead of the name LPT1, which is not looked at. Called before
// start-up. Returns false where the system has no such hand-over (Windows, whose LPT1 is the
// system's own device).
bool HandOverPrinter(FileHandle file);

// The printer's text output.
TextOutput& Printer();

}  // namespace runtime

// The printer: whatever the name LPT1 in the current folder stands for. A
// plain file collects the printout (created if missing, appended to, never
// truncated, so earlier printouts are kept); a symbolic link can lead to a
// printer device; a named pipe can feed a spooler.
//
// Nothing else is accepted: no block device, no link into a missing target
// (its target is never created), and no link that belongs to neither the
// operator nor root in a folder that others may write to.
#pragma once

#include "runtime/text_output.h"

namespace runtime {

inline constexpr const char* kPrinterName = "LPT1";

// Opens the printer once at start-up; it stays open until the process ends.
// A failure only sets the error status. Never blocks: a named pipe that no
// one reads fails at once.
void OpenPrinter();

// Opens `name` for the printout as described above: the descriptor, or the
// negated errno of the failure (ENODEV for a file of the wrong kind, EACCES
// for an untrusted link). Never blocks.
int OpenPrinterDevice(const char* name);

// The printer's text output.
TextOutput& Printer();

}  // namespace runtime

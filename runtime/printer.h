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
#pragma once

#include <cstdint>

#include "runtime/folder.h"
#include "runtime/text_output.h"

namespace runtime {

inline constexpr const char* kPrinterName = "LPT1";

// Opens the printer once at start-up; it stays open until the process ends.
// A failure only sets the error status. Never blocks: a named pipe that no
// one reads fails at once.
void OpenPrinter();

// The printer handed over already open, as the descriptor `fd`, by the
// program that starts titlelist (a wrapper that passes the printout on to a
// print queue); then OpenPrinter takes it instead of the name LPT1, which is
// not looked at. Called before start-up. Returns false where the system has
// no such hand-over (Windows, whose LPT1 is the system's own device).
bool HandOverPrinter(int fd);

// Whether `fd` can be the printer: a pipe or a file, open for writing.
// Returns 0, or the errno of why not with `*reason` set where the errno's
// text alone would mislead. Looks only; changes nothing.
int CheckPrinterDescriptor(int fd, const char** reason);

// Opens `name` for the printout as described above into `fd`. Returns 0, or
// the errno of the failure (ENODEV for a file of the wrong kind, EACCES for
// an entry the folder's rules refuse, EAGAIN for one that was replaced while
// it was opened), with `*reason` set where the errno's text alone would
// mislead; `fd` is then -1. Sets no error status. Never blocks.
int OpenPrinterDevice(const char* name, int& fd, const char** reason = nullptr);

// Why an entry that the system would let us open is refused all the same.
enum class Distrust {
  kNone,
  kForeignLink,   // someone else's link, in a folder others may write to
  kForeignEntry,  // someone else's file or pipe, in a sticky folder anyone may write to
};

// What OpenPrinterDevice(name) would come to, found out with the same
// decisions but without opening, creating or changing anything, so that a
// tool can tell the operator beforehand without disturbing a printer or a
// spooler.
enum class PrinterOutcome {
  kCreated,        // no entry of that name: an empty file is created
  kOpened,         // a file, or a character device (its driver may still refuse)
  kIfReaderWaits,  // a named pipe: opened only if a program has it open for
                   // reading at that moment, which cannot be known beforehand
  kRefused,        // cannot be opened; `error` says why
};

struct PrinterForecast {
  PrinterOutcome outcome = PrinterOutcome::kRefused;
  int error = 0;                        // kRefused: the errno of the failure
  Distrust distrust = Distrust::kNone;  // refused by the folder's rules
  FileKind entry = FileKind::kNone;     // the name itself
  FileKind target = FileKind::kNone;    // what the name leads to; kNone when nothing
  uint64_t target_size = 0;             // of a file, in bytes
  char link[kFileNameSize] = {};        // a link's own target, as it reads
  // The name is the system's printer device, in every folder the same
  // (Windows), not an entry of the current folder: never created.
  bool device = false;
};

PrinterForecast ForecastPrinter(const char* name);

// The printer's text output.
TextOutput& Printer();

}  // namespace runtime

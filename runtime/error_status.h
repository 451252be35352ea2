// The one sticky error indicator shared by every file and device operation.
//
// A failing operation stores its code here, replacing any earlier one. The
// program never reports the code while it runs; it only matters whether it
// is zero: once it is set, every later write to the screen or the printer is
// skipped while the program otherwise carries on (see text_output.h). The
// first failure is also remembered, with what failed and how, for the one
// line the program leaves on the standard error.
//
// Every operation of the runtime that can fail reports the same way: it
// returns its error code, 0 when it did its work, otherwise the errno of the
// failed call or one of the codes below; what it makes (a descriptor, a
// size) comes back through a parameter. Each operation says whether it also
// sets the error status: the block file's operations and the text outputs'
// hand-overs do, since the program itself never looks at a code; the
// printer's open and WriteAll leave that to their callers. Only the memory
// service cannot fail: it ends the program instead.
#pragma once

#include <cstddef>
#include <cstdint>

namespace runtime {

// Codes of our own; all others are errno values of the failed call.
inline constexpr uint16_t kErrorShortRead = 100;  // a read gave fewer whole blocks than asked
inline constexpr uint16_t kErrorFileNotOpen = 103;
// The memory for what was being read ran out, as a tool's whole-file read
// reports it (the program itself stops instead, with runtime error 203).
inline constexpr uint16_t kErrorOutOfMemory = 203;
// Only a tool's whole-file operations use these (see whole_file.h); they lie
// above every errno. Not a file: a folder, a pipe or a device where a file
// should be; too large: more bytes than the reader takes.
inline constexpr uint16_t kErrorNotAFile = 1000;
inline constexpr uint16_t kErrorTooLarge = 1001;

uint16_t ErrorStatus();

// Stores `code`. `subject` is what failed ("NAME.ZKT", "LPT1"), `operation`
// what was done to it ("opened", "read"), `reason` the cause in words where
// the code's own text would not say it. All three must outlive the program.
void SetErrorStatus(uint16_t code, const char* subject, const char* operation,
                    const char* reason = nullptr);

// Sets the status back to zero and forgets the first failure. The program
// itself never does: for it the status stays set until it ends. Tests,
// benchmarks and fuzz targets that run several cases in one process do.
void ClearErrorStatus();

// The lines about the first failure, written into `line` without taking
// memory or a lock (a signal handler writes them too); each returns its
// length, 0 while the status is clear.
inline constexpr size_t kFailureReportSize = 320;

// At the end: the first failure, how many lines were written to the printer
// before it, and where to look next.
size_t FormatFailureReport(size_t handed_lines, char (&line)[kFailureReportSize]);

// At the prompt, where a failure at start-up leaves the operator a blank
// screen: the first failure, that nothing will be printed, and that Esc ends
// the program. `raw_terminal` ends it with CR LF, which a terminal in raw
// mode needs to start the next line at its left edge.
size_t FormatPromptReport(bool raw_terminal, char (&line)[kFailureReportSize]);

}  // namespace runtime

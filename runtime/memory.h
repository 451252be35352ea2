// Memory for the reference tables: blocks taken once and never given back.
#pragma once

#include <cstddef>
#include <cstdint>

namespace runtime {

// A block of `size` bytes, not cleared. When memory cannot hold it, the
// program stops at once: "Runtime error 203 at SSSS:OOOO." on the standard
// output, where SSSS:OOOO is the address just after the request, counted from
// the start of the program's code, and exit status 203.
void* AllocateBlock(size_t size);

// Stops the program as a failed request does, for a request of the runtime's
// own (the stack taken at start-up) that returns to `return_address`. Takes
// no memory: a signal handler calls it.
[[noreturn]] void StopOutOfMemory(void* return_address);

// Makes any other request for memory that fails (a line being formatted, say)
// stop the program the same way, instead of ending it uncleanly.
void StopWhenNewFails();

// "Runtime error NNN at SSSS:OOOO." and a newline, for a failed request
// returning to `offset`, written into `line` without taking memory. Returns
// its length.
inline constexpr size_t kRuntimeErrorLineSize = 32;
size_t FormatRuntimeErrorLine(int code, uintptr_t offset, char (&line)[kRuntimeErrorLineSize]);

}  // namespace runtime

// Files read whole, for a tool: a file or a stream read up to a bound. The
// file written whole (WriteFileAtomically) is each system's own (port.h).
//
// Each operation returns its error code, 0 when it did its work, otherwise
// the errno of the failed call, kErrorNotAFile, kErrorTooLarge or
// kErrorOutOfMemory (error_status.h); what the caller needs to say why comes
// back in `facts`. None sets the error status.
#pragma once

#include <cstddef>
#include <string>

#include "runtime/port.h"

namespace runtime {

// Every byte of the regular file `path` into `bytes`, which the caller owns
// (what it held is dropped). Anything else (a named pipe, a device, a
// folder, also behind a link) is kErrorNotAFile and is never read: it is
// opened carefully (OpenToRead), so a named pipe without a writer cannot
// hold the caller up. More than `limit` bytes is kErrorTooLarge. Memory
// running out while `bytes` grows is kErrorOutOfMemory.
int ReadWholeFile(const char* path, size_t limit, std::string& bytes, WholeFileFacts& facts);

// Every byte up to the end of the open input `file` (the standard input),
// whatever it is, into `bytes` as ReadWholeFile does: more than `limit`
// bytes is kErrorTooLarge, and no more than one byte past the bound is ever
// read. Memory running out is kErrorOutOfMemory.
int ReadWholeStream(FileHandle file, size_t limit, std::string& bytes);

}  // namespace runtime

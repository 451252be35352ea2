// Files read and written whole, for a tool: a file or a stream read up to a
// bound, and a file written so that it is either whole or not there (a
// temporary file in the same folder, renamed over the target at the end).
//
// Each operation returns its error code, 0 when it did its work, otherwise
// the errno of the failed call, kErrorNotAFile, kErrorTooLarge or
// kErrorOutOfMemory (error_status.h); what the caller needs to say why comes
// back in `facts`. None sets the error status.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/folder.h"

namespace runtime {

// Why a whole-file operation failed, beyond its code.
struct WholeFileFacts {
  // kErrorNotAFile: what stands at the name (for a read, where it leads).
  FileKind kind = FileKind::kNone;
  // kErrorNotAFile: the name's own target where it is a link; else empty.
  char link[kFileNameSize] = {};
  // kErrorTooLarge: the file's size as its open found it; 0 when the read
  // itself ran past the bound (what lies beyond is never read).
  uint64_t size = 0;
  // WriteFileAtomically: the temporary file could not be made in the folder.
  bool making_temporary = false;
};

// Every byte of the regular file `path` into `bytes`, which the caller owns
// (what it held is dropped). Anything else (a named pipe, a device, a
// folder, also behind a link) is kErrorNotAFile and is never read: it is
// opened without waiting, so a named pipe without a writer cannot hold the
// caller up. More than `limit` bytes is kErrorTooLarge. Memory running out
// while `bytes` grows is kErrorOutOfMemory.
int ReadWholeFile(const char* path, size_t limit, std::string& bytes, WholeFileFacts& facts);

// Every byte up to the end of the open input `fd` (the standard input),
// whatever it is, into `bytes` as ReadWholeFile does: more than `limit`
// bytes is kErrorTooLarge, and no more than one byte past the bound is ever
// read. Memory running out is kErrorOutOfMemory.
int ReadWholeStream(int fd, size_t limit, std::string& bytes);

// Writes `size` bytes at `data` to `path`. A file already at `path` is
// replaced, keeping its permissions (and its owner and group where the user
// may give them); a new one gets 0644 less the umask. Anything else at
// `path` (a device, a named pipe, a link, a folder) is kErrorNotAFile and
// left alone. On any failure the temporary file is removed and `path` is
// left as it was. Takes no memory.
int WriteFileAtomically(const char* path, const void* data, size_t size, WholeFileFacts& facts);

// Makes a write that reaches the user's file-size limit fail like any other,
// instead of ending the process.
void FailWritesPastSizeLimit();

}  // namespace runtime

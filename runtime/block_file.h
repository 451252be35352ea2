// Reading a file by blocks of a fixed size. Every failure goes into the error
// status; the program reads nothing else, while a tool that judges each file
// on its own takes the code each operation returns.
//
// Files are opened for reading only, so a write-protected file that can be
// read is read. A name that is not a regular file (a folder, a named pipe, a
// device) fails like a missing one, and opening never blocks. When the exact
// name is missing, the folder's one entry that matches it ignoring ASCII case
// is used (files copied from DOS media are often in lower case); of several,
// the first in byte order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/port.h"

namespace runtime {

struct BlockFile {
  FileHandle handle = kNoFile;
  size_t block_size = 0;
  const char* name = "";  // as asked for, for the failure report
  // The name the last open used: `name` itself, or where there is no such
  // entry, the one that matches it ignoring case; empty when there is none.
  // Kept after the file is closed or could not be opened.
  char entry[kFileNameSize] = {};
  uint64_t size = 0;  // in bytes, as the open or the last size query found it
};

// Each operation returns its error code, 0 when it did its work; a failure
// also goes into the error status.
//
// An open file is closed first; a failed open leaves it closed. `name` must
// outlive the program (it names the file in the failure report).
uint16_t OpenBlockFile(BlockFile& file, const char* name, size_t block_size);
// The size in whole blocks, rounded down, into `blocks`; 0 (and error 103)
// when not open.
uint16_t BlockFileSize(BlockFile& file, size_t& blocks);
// Reads `blocks` blocks from the current position into `dest`. A short read
// keeps what it got and fails with error 100. When `bytes_read` is given, it
// is set to how many bytes of `dest` the read filled.
uint16_t ReadBlocks(BlockFile& file, void* dest, size_t blocks, size_t* bytes_read = nullptr);
// Closed even if closing fails.
uint16_t CloseBlockFile(BlockFile& file);

}  // namespace runtime

// What the runtime's portable files need of the system to read a file; each
// platform's block_file_*.cpp has them. Each returns 0 or the errno of the
// failure.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/folder.h"

namespace runtime {

// Opens the regular file `name` for reading into `fd`, without ever
// waiting, and tells its `size`. `entry` gets the name it used: `name`, or
// where the system tells names apart by case and there is no such entry,
// the folder's first one that matches it ignoring ASCII case ("" when none
// does). Something else at the name is not opened: EISDIR for a folder,
// otherwise ENOENT, with `kind` saying what stands there.
int OpenFileToRead(const char* name, char (&entry)[kFileNameSize], int& fd, uint64_t& size,
                   FileKind& kind);

// The size of the open file `fd`.
int SizeOfFile(int fd, uint64_t& size);

// Reads up to `size` bytes of `fd` into `dest`, at least one unless the file
// has ended; `got` is 0 at its end.
int ReadSome(int fd, void* dest, size_t size, size_t& got);

}  // namespace runtime

// What the runtime's files that look at names share; callers use folder.h.
#pragma once

#include <sys/types.h>

#include "runtime/folder.h"

namespace runtime {

// The kind of a file of `mode`; kNone for one the program has no name for.
FileKind KindOf(mode_t mode);

// The target of the link `name` as it reads into `target`; empty, with the
// errno, when `name` is no link or cannot be read. Returns 0 or the errno.
int ReadLink(const char* name, char (&target)[kFileNameSize]);

}  // namespace runtime

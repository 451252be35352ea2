// What the runtime's POSIX files share.
#pragma once

#include <sys/types.h>

#include "runtime/port.h"

namespace runtime {

// The kind of a file of `mode`; kNone for one the program has no name for
// (folder.cpp).
FileKind KindOf(mode_t mode);

}  // namespace runtime

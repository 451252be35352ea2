// Files read and written whole. What a command reads is bounded: no input
// that it expects is large, so one many times larger is refused with a
// message instead of filling the memory. A file is written so that it is
// either whole or not there: a temporary file in the same folder, renamed
// over the target at the end. The work is the runtime's
// (runtime/whole_file.h); here are the commands' rules and their messages.
#pragma once

#include <cstddef>
#include <string>

#include "runtime/port.h"

namespace zkt {

// How a command takes its input.
struct InputRules {
  size_t limit;            // the most bytes the input may hold
  std::string too_large;   // why more is refused, after "NAME holds N bytes, "
  std::string not_a_file;  // what to do instead, after "NAME is a named pipe, not a file: "
};

// Every byte of the regular file at `path`. Anything else (a named pipe, a
// device, a folder, also behind a link) is a DataError saying what it is and
// then `rules.not_a_file`, and is never read: it is opened without waiting,
// so a named pipe without a writer cannot hold the command up. More than
// `rules.limit` bytes is a DataError too.
std::string ReadInputFile(const std::string& path, const InputRules& rules);

// Every byte up to the end of the open `input` (the standard input),
// whatever it is, called `name` in messages; more than `rules.limit` bytes is
// a DataError, and no more than that is ever read.
std::string ReadInputStream(runtime::FileHandle input, const std::string& name,
                            const InputRules& rules);

// Writes `bytes` to `path`. A file already at `path` is replaced, keeping its
// permissions (and its owner and group where the user may give them); a new
// one gets 0644 less the umask. Anything else at `path` (a device, a named
// pipe, a link, a folder) is a DataError and left alone. On any failure the
// temporary file is removed, `path` is left as it was, and a DataError says
// why.
void WriteFileAtomically(const std::string& path, const std::string& bytes);

}  // namespace zkt

// Files read and written whole. A file is written so that it is either whole
// or not there: a temporary file in the same folder, renamed over the target
// at the end.
#pragma once

#include <string>

namespace zkt {

// Every byte of the file at `path`; a DataError naming the file and the
// reason when it cannot be read.
std::string ReadWholeFile(const std::string& path);

// Writes `bytes` to `path` (mode 0644 less the umask). On any failure the
// temporary file is removed, `path` is left as it was, and a DataError says
// why.
void WriteFileAtomically(const std::string& path, const std::string& bytes);

}  // namespace zkt

// Writing an output file so that it is either whole or not there: a
// temporary file in the same folder, renamed over the target at the end.
#pragma once

#include <string>

namespace zkt {

// Writes `bytes` to `path` (mode 0644 less the umask). On any failure the
// temporary file is removed, `path` is left as it was, and a DataError says
// why.
void WriteFileAtomically(const std::string& path, const std::string& bytes);

}  // namespace zkt

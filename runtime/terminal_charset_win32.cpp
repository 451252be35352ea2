// The console on Windows takes wide characters (see WriteAll), whatever its
// code page: no converter is ever needed.

#include "runtime/terminal_charset.h"

#include <cstring>

namespace runtime {

CharsetConverter* ConverterForTerminal() {
  return nullptr;
}

// No converter exists here, so nothing can be asked to convert: the text is
// passed on as it is.
size_t ConvertForTerminal(CharsetConverter*, std::string_view& in, char* out, size_t room) {
  size_t n = in.size() < room ? in.size() : room;
  std::memcpy(out, in.data(), n);
  in.remove_prefix(n);
  return n;
}

}  // namespace runtime

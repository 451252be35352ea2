#include <string.h>

#include "runtime/error_status.h"
#include "runtime/system_internal.h"

// Start of the program's code, provided by the linker.
extern "C" char __executable_start;

namespace runtime {

const char* ErrorDescription(int code) {
  // The description alone, which takes no memory, unlike strerror's
  // translated text.
  const char* text = strerrordesc_np(code);
  return text != nullptr ? text : "unknown error";
}

uintptr_t ProgramStart() {
  return reinterpret_cast<uintptr_t>(&__executable_start);
}

}  // namespace runtime

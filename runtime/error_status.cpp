#include "runtime/error_status.h"

namespace runtime {
namespace {
uint16_t g_error_status = 0;
}

uint16_t ErrorStatus() {
  return g_error_status;
}
void SetErrorStatus(uint16_t code) {
  g_error_status = code;
}
void ClearErrorStatus() {
  g_error_status = 0;
}

}  // namespace runtime

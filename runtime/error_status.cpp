#include "runtime/error_status.h"

#include <string.h>

#include <cstdio>

namespace runtime {
namespace {

uint16_t g_error_status = 0;

struct Failure {
  uint16_t code = 0;
  const char* subject = nullptr;
  const char* operation = nullptr;
  const char* reason = nullptr;
};
Failure g_first;

const char* ReasonOf(const Failure& f) {
  if (f.reason != nullptr) return f.reason;
  if (f.code == kErrorShortRead) return "it gave fewer bytes than its size";
  if (f.code == kErrorFileNotOpen) return "it was not open";
  // The description alone, which takes no memory, unlike strerror's
  // translated text.
  const char* text = strerrordesc_np(f.code);
  return text != nullptr ? text : "unknown error";
}

}  // namespace

uint16_t ErrorStatus() {
  return g_error_status;
}

void SetErrorStatus(uint16_t code, const char* subject, const char* operation, const char* reason) {
  g_error_status = code;
  if (g_first.code == 0) g_first = {code, subject, operation, reason};
}

void ClearErrorStatus() {
  g_error_status = 0;
  g_first = {};
}

size_t FormatFailureReport(size_t printed_lines, char (&line)[kFailureReportSize]) {
  if (g_error_status == 0 || g_first.code == 0) return 0;
  char printed[64];
  if (printed_lines == 0) {
    std::snprintf(printed, sizeof printed, "nothing was printed");
  } else {
    std::snprintf(printed, sizeof printed, "%zu line%s printed before it", printed_lines,
                  printed_lines == 1 ? " was" : "s were");
  }
  int n = std::snprintf(line, sizeof line,
                        "titlelist: %s could not be %s (%s); %s. "
                        "Run 'zkt check' in this folder for details.\n",
                        g_first.subject, g_first.operation, ReasonOf(g_first), printed);
  if (n < 0) return 0;
  if (static_cast<size_t>(n) < sizeof line) return static_cast<size_t>(n);
  line[sizeof line - 2] = '\n';  // cut short, but still a whole line
  return sizeof line - 1;
}

}  // namespace runtime

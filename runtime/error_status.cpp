#include "runtime/error_status.h"

#include <signal.h>

#include <atomic>
#include <string_view>

#include "runtime/port.h"
#include "runtime/visible_text.h"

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
// Set once `g_first` is complete, so that a signal handler that reports it
// never finds it half written.
volatile sig_atomic_t g_first_known = 0;

const char* ReasonOf(const Failure& f) {
  if (f.reason != nullptr) return f.reason;
  if (f.code == kErrorShortRead) return "it gave fewer bytes than its size";
  if (f.code == kErrorFileNotOpen) return "it was not open";
  return ErrorDescription(f.code);
}

// Builds a line in place, cutting it short where it would not fit while
// keeping room for its line end. No stdio: a signal handler builds lines too.
struct LineBuilder {
  char* at;
  char* end;
};

void AppendByte(LineBuilder& b, char c) {
  if (b.at < b.end) *b.at++ = c;
}

// A control character in a reason (which may come from the system, or a
// name from elsewhere) is shown instead of acting on the terminal. What
// does not fit cuts the line short there: nothing after it is appended.
void Append(LineBuilder& b, const char* text) {
  std::string_view rest(text);
  b.at += ShowControls(rest, b.at, static_cast<size_t>(b.end - b.at), false);
  if (!rest.empty()) b.at = b.end;
}

void AppendNumber(LineBuilder& b, size_t n) {
  char digits[24];
  size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  while (count > 0) AppendByte(b, digits[--count]);
}

// "titlelist: NAME.ZKT could not be opened (reason)"
LineBuilder StartLine(const Failure& f, char (&line)[kFailureReportSize]) {
  LineBuilder b{line, line + kFailureReportSize - 2};
  Append(b, "titlelist: ");
  Append(b, f.subject);
  Append(b, " could not be ");
  Append(b, f.operation);
  Append(b, " (");
  Append(b, ReasonOf(f));
  Append(b, ")");
  return b;
}

size_t EndLine(LineBuilder& b, const char (&line)[kFailureReportSize], bool carriage_return) {
  if (carriage_return) *b.at++ = '\r';
  *b.at++ = '\n';
  return static_cast<size_t>(b.at - line);
}

}  // namespace

uint16_t ErrorStatus() {
  return g_error_status;
}

void SetErrorStatus(uint16_t code, const char* subject, const char* operation, const char* reason) {
  g_error_status = code;
  if (g_first_known) return;
  g_first = {code, subject, operation, reason};
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_first_known = 1;
}

void ClearErrorStatus() {
  g_first_known = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_error_status = 0;
  g_first = {};
}

size_t FormatFailureReport(size_t handed_lines, char (&line)[kFailureReportSize]) {
  if (!g_first_known) return 0;
  LineBuilder b = StartLine(g_first, line);
  if (handed_lines == 0) {
    Append(b, "; nothing was printed");
  } else {
    // What the program knows is what it wrote: a pipe or a device may not
    // have passed it all on, nor a reader that left have read it.
    Append(b, "; ");
    AppendNumber(b, handed_lines);
    Append(b, handed_lines == 1 ? " line was" : " lines were");
    Append(b, " written before the printer stopped taking the printout");
  }
  Append(b, ". Run 'zkt check' in this folder for details.");
  return EndLine(b, line, false);
}

size_t FormatPromptReport(bool raw_terminal, char (&line)[kFailureReportSize]) {
  if (!g_first_known) return 0;
  LineBuilder b = StartLine(g_first, line);
  Append(b, ", so nothing can be printed. Esc ends the program.");
  return EndLine(b, line, raw_terminal);
}

}  // namespace runtime

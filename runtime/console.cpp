// What the console does alike on every system, on the means each platform's
// console.cpp gives (port.h): the start, the lines shown and shown again,
// the key queue, and every end of the program with its failure report.

#include "runtime/console.h"

#include <algorithm>
#include <csignal>
#include <cstring>

#include "runtime/error_status.h"
#include "runtime/key_decoder.h"
#include "runtime/memory.h"
#include "runtime/port.h"
#include "runtime/printer.h"
#include "runtime/text_output.h"

namespace runtime {
namespace {

// The lines shown since the start, to show them again when the program comes
// back from a stop, whose shell has written over the screen meanwhile. The
// program shows at most nine; the screen holds 25.
constexpr size_t kShownLinesKept = 24;
struct ShownLine {
  char text[255];
  uint8_t size;
};

struct Console {
  TextOutput screen;
  ShownLine shown[kShownLinesKept];
  size_t shown_count = 0;
  KeyDecoder keys;
  // The first failure was told at the prompt already; the end does not
  // repeat it. Read by a handler.
  volatile sig_atomic_t failure_told = 0;
};
Console g_console;

// Drops the typed-ahead keys and shows "^C", whatever the error status.
void ShowBreak() {
  DropTypedAhead();
  static_cast<void>(WriteAll(g_console.screen.handle, "^C\r\n", 4));
}

// The screen stays silent about failures, as it always did; the operator
// who wonders why nothing was printed finds the reason on the standard
// error once the console is given back. Takes no memory: a handler calls
// it. Nobody is left to tell if the standard error fails.
void TellFailureAtEnd() {
  if (g_console.failure_told) return;
  char report[kFailureReportSize];
  size_t size = FormatFailureReport(Printer().lines, report);
  if (size > 0) static_cast<void>(WriteAll(StandardError(), report, size));
}

[[noreturn]] void ExitProgram(int status, std::string_view stdout_line = {},
                              bool show_break = false) {
  BeginEnding();
  if (show_break) ShowBreak();
  RestoreConsole();
  // Nobody is left to tell if the standard output fails.
  if (!stdout_line.empty()) {
    static_cast<void>(WriteAll(StandardOutput(), stdout_line.data(), stdout_line.size()));
  }
  TellFailureAtEnd();
  EndProcess(status);
}

// Ends the program as Ctrl-Break does if one is pending.
void ActOnBreakIfPending() {
  if (BreakPending()) ExitProgram(kBreakRequestStatus, {}, true);
}

// After a stop, once the program has the terminal again: the screen as it
// was, and the failure told at the prompt, if it was.
void ShowScreenAgainIfContinued() {
  if (!BackFromStop()) return;
  ClearScreen();
  for (size_t i = 0; i < g_console.shown_count; ++i) {
    const ShownLine& line = g_console.shown[i];
    ShowAgain(g_console.screen, std::string_view(line.text, line.size));
  }
  if (g_console.failure_told) TellFailureAtPrompt();
}

void KeepShownLine(std::string_view text) {
  if (g_console.shown_count == kShownLinesKept) {
    std::memmove(g_console.shown, g_console.shown + 1,
                 sizeof g_console.shown - sizeof g_console.shown[0]);
    --g_console.shown_count;
  }
  ShownLine& kept = g_console.shown[g_console.shown_count++];
  kept.size = static_cast<uint8_t>(std::min(text.size(), sizeof kept.text));
  std::memcpy(kept.text, text.data(), kept.size);
}

}  // namespace

void StartRuntime() {
  const FileHandle screen = OpenConsole();
  if (screen == kNoFile) {
    static constexpr char kNoTerminal[] =
        "titlelist: no terminal: start it from a terminal window or console\n";
    // Nothing more can be done if even that fails.
    static_cast<void>(WriteAll(StandardError(), kNoTerminal, sizeof kNoTerminal - 1));
    EndProcess(1);
  }
  g_console.screen.handle = screen;
  g_console.screen.convert_to_utf8 = true;
  g_console.screen.to_charset = ConverterForTerminal();
  StopWhenNewFails();
  InstallSignalHandlers();
  TakeStackAhead();
  OpenPrinter();
  SetUpConsole();
}

void ShowLine(std::string_view text) {
  ShowScreenAgainIfContinued();
  WriteChars(g_console.screen, text);
  if (!EndLine(g_console.screen)) return;
  KeepShownLine(text);
  ActOnBreakIfPending();
}

uint8_t ReadKey() {
  for (;;) {
    ShowScreenAgainIfContinued();
    if (HasKeyCode(g_console.keys)) {
      uint8_t code = TakeKeyCode(g_console.keys);
      ActOnBreakIfPending();
      return code;
    }
    ActOnBreakIfPending();
    // The console gone: end as a break request does.
    if (!WaitForKeys(g_console.keys)) ExitProgram(kBreakRequestStatus);
  }
}

void TellFailureAtPrompt() {
  char report[kFailureReportSize];
  size_t size = FormatPromptReport(IsTerminal(StandardError()), report);
  if (size == 0) return;
  static_cast<void>(WriteAll(StandardError(), report, size));
  g_console.failure_told = 1;
}

void EndProgram(int status, std::string_view stdout_line) {
  ShowScreenAgainIfContinued();
  FlushTextOutput(g_console.screen);
  ActOnBreakIfPending();
  ExitProgram(status, stdout_line);
}

void EndOnBreakRequest(bool break_key) {
  ExitProgram(kBreakRequestStatus, {}, break_key);
}

}  // namespace runtime

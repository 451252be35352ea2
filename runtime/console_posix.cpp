// The console opened, and the screen: the lines shown on the terminal, kept
// to be shown again when the program comes back from a stop. The console's
// other jobs each have a file of their own (see console_internal.h).

#include "runtime/console.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "runtime/console_internal.h"
#include "runtime/terminal_charset.h"
#include "runtime/text_output.h"

namespace runtime {

int g_tty = -1;

namespace {

TextOutput g_screen;

// The lines shown since the start, to show them again when the program comes
// back from a stop, whose shell has written over the screen meanwhile. The
// program shows at most nine; the screen holds 25.
constexpr size_t kShownLinesKept = 24;
struct ShownLine {
  char text[255];
  uint8_t size;
};
ShownLine g_shown[kShownLinesKept];
size_t g_shown_count = 0;

}  // namespace

bool OpenConsole() {
  g_tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (g_tty < 0) return false;
  WaitForForeground();
  if (!SaveTerminalSettings()) {
    close(g_tty);
    g_tty = -1;
    return false;
  }
  g_screen.fd = g_tty;
  g_screen.convert_to_utf8 = true;
  g_screen.to_charset = ConverterForTerminal();
  g_escape_delay_ms = EscapeDelayFromEnvironment();
  return true;
}

std::string_view ConsoleKind() {
  return "Linux-Terminals";
}

std::string_view SystemHelp() {
  return "LPT1 is a file, device link or named pipe of that name in the current\n"
         "folder. Ctrl-\\ breaks off the program; 'man titlelist' tells the rest.\n"
         "\n"
         "To print on an ordinary printer, start titlelist-lp instead: it sends the\n"
         "list to a print queue. 'zkt pdf LPT1' makes a PDF of a printout in LPT1.\n"
         "\n"
         "  --printer-fd N  print onto the open descriptor N, a pipe or a file open\n"
         "                  for writing, instead of LPT1 (titlelist-lp hands its\n"
         "                  printer over so)\n";
}

void ClearScreen() {
  static constexpr char kClear[] = "\x1b[H\x1b[2J";
  WriteAll(g_tty, kClear, sizeof kClear - 1);
}

// After a stop, once the program has the terminal again: the screen as it
// was, and the failure told at the prompt, if it was. In the background it
// waits for the foreground, where the continue that brings it there wakes
// the key read.
void ShowScreenAgainIfContinued() {
  if (!g_show_again || !InForeground()) return;
  g_show_again = 0;
  {
    // The continue may have come before the shell handed the terminal over,
    // when raw mode could not be set yet.
    SignalsBlocked blocked;
    ResumeRawMode();
  }
  ClearScreen();
  for (size_t i = 0; i < g_shown_count; ++i) {
    ShowAgain(g_screen, std::string_view(g_shown[i].text, g_shown[i].size));
  }
  if (FailureToldAtPrompt()) TellFailureAtPrompt();
}

void ShowLine(std::string_view text) {
  ShowScreenAgainIfContinued();
  WriteChars(g_screen, text);
  if (!EndLine(g_screen)) return;
  if (g_shown_count == kShownLinesKept) {
    std::memmove(g_shown, g_shown + 1, sizeof g_shown - sizeof g_shown[0]);
    --g_shown_count;
  }
  ShownLine& kept = g_shown[g_shown_count++];
  kept.size = static_cast<uint8_t>(std::min(text.size(), sizeof kept.text));
  std::memcpy(kept.text, text.data(), kept.size);
  ActOnBreakIfPending();
}

void FlushScreen() {
  FlushTextOutput(g_screen);
}

}  // namespace runtime

// The console on Windows: the console window as screen and keyboard, its
// control events, and the end of the program. One file, as the console's
// own interface does all that the terminal's settings, its byte sequences
// and the signals do elsewhere.
//
// The console's input and output modes are set at start-up and given back
// exactly as they were found on every way out: the normal end, Ctrl-Break,
// the control events that end the program, the memory failure, and a crash.
//
// Keys come as key events, not as byte sequences: Enter is 13, Esc 27 (at
// once, there is nothing to wait for), Ctrl-C 3 at the prompt, and a key
// that gives no character 0 and then its scan code (F1 is 0, 59).
//
// Ctrl-Break is the console's own CTRL_BREAK_EVENT, noted when it comes and
// acted upon at the same moments as everywhere: at the end of the next key
// read (a waiting read ends at once), just after the next line shown, or at
// the program's end. CTRL_C_EVENT (Ctrl-C once the run has begun, or sent by
// another program) is the system's break request, and closing the window,
// logging off and shutting down end the program as it does: at once, with
// 255.

#include "runtime/console.h"

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstring>

#include "runtime/cp437.h"
#include "runtime/error_status.h"
#include "runtime/memory.h"
#include "runtime/printer.h"
#include "runtime/runtime.h"
#include "runtime/text_output.h"
#include "runtime/win32_internal.h"

namespace runtime {
namespace {

constexpr int kBreakRequestStatus = 255;
constexpr int kStandardError = 2;
constexpr int kStandardOutput = 1;

HANDLE g_input = INVALID_HANDLE_VALUE;
HANDLE g_output = INVALID_HANDLE_VALUE;
DWORD g_input_mode_found = 0;
DWORD g_output_mode_found = 0;

TextOutput g_screen;

// Set by the control handler, which runs in a thread of its own; the event
// wakes a key read that waits.
volatile LONG g_break_pending = 0;
HANDLE g_break_event = nullptr;

// Whoever ends the program holds this to the end, so that the main thread
// and the control handler's thread never both do.
CRITICAL_SECTION g_ending;

volatile LONG g_failure_told = 0;

// Set once Ctrl-C may stop the run (EnableInterruptKey).
volatile LONG g_interrupt_key = 0;

// Key codes read but not yet taken: a key without a character is two, and a
// held key may come as one event with a repeat count.
constexpr size_t kKeyQueueSize = 16;
uint8_t g_keys[kKeyQueueSize];
size_t g_key_count = 0;

void RestoreConsole() {
  SetConsoleMode(g_input, g_input_mode_found);
  SetConsoleMode(g_output, g_output_mode_found);
}

void TellFailureAtEnd() {
  if (g_failure_told) return;
  char report[kFailureReportSize];
  size_t size = FormatFailureReport(Printer().lines, report);
  if (size > 0) static_cast<void>(WriteAll(kStandardError, report, size));
}

// Drops the typed-ahead keys and shows "^C", whatever the error status.
void ShowBreak() {
  FlushConsoleInputBuffer(g_input);
  static_cast<void>(WriteAll(g_screen.fd, "^C\r\n", 4));
}

// Ends the process at once, as _exit does elsewhere: nothing of the C
// runtime's is run on the way, as another thread may have been stopped in
// the middle of it (a control event's handler ends the program from a
// thread of its own). Everything the program writes is written already.
[[noreturn]] void EndProcess(int status) {
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
  ExitProcess(static_cast<UINT>(status));  // not reached
}

[[noreturn]] void ExitProgram(int status, const char* stdout_line = nullptr, size_t size = 0) {
  EnterCriticalSection(&g_ending);
  RestoreConsole();
  // Nobody is left to tell if the standard output fails.
  if (size > 0) static_cast<void>(WriteAll(kStandardOutput, stdout_line, size));
  TellFailureAtEnd();
  EndProcess(status);
}

void ActOnBreakIfPending() {
  if (!g_break_pending) return;
  ShowBreak();
  ExitProgram(kBreakRequestStatus);
}

// Runs in a thread the system starts for each event.
BOOL WINAPI OnControlEvent(DWORD event) {
  if (event == CTRL_BREAK_EVENT) {
    InterlockedExchange(&g_break_pending, 1);
    SetEvent(g_break_event);
    return TRUE;
  }
  // At the prompt Ctrl-C is an ordinary key, which the prompt ignores; a
  // console that sends it as an event all the same (wine's does) is taken
  // at its word that the key was pressed.
  if (event == CTRL_C_EVENT && !g_interrupt_key) return TRUE;
  // CTRL_C_EVENT during the run, CTRL_CLOSE_EVENT, CTRL_LOGOFF_EVENT,
  // CTRL_SHUTDOWN_EVENT: a break request of the system, which ends the
  // program at once; a Ctrl-Break still pending shows its "^C" first.
  EnterCriticalSection(&g_ending);
  if (g_break_pending) ShowBreak();
  RestoreConsole();
  TellFailureAtEnd();
  EndProcess(kBreakRequestStatus);
}

// A crash gives the console back before the system deals with it as always.
LONG WINAPI OnCrash(EXCEPTION_POINTERS*) {
  RestoreConsole();
  return EXCEPTION_CONTINUE_SEARCH;
}

// The key codes of one key event into the queue, as the program has always
// read them: a character in code page 437, or 0 and the scan code.
void QueueKey(const KEY_EVENT_RECORD& key) {
  switch (key.wVirtualKeyCode) {
    // Keys that only change others, and Ctrl-Break, which is an event.
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_LWIN:
    case VK_RWIN:
    case VK_CANCEL:
      return;
    default:
      break;
  }
  uint8_t codes[2];
  size_t count = 0;
  wchar_t c = key.uChar.UnicodeChar;
  // Some consoles give Esc without its character.
  if (c == 0 && key.wVirtualKeyCode == VK_ESCAPE) c = 27;
  if (c != 0) {
    int b = UnicodeToCp437(static_cast<char32_t>(c));
    codes[count++] = static_cast<uint8_t>(b >= 0 ? b : '?');
  } else {
    codes[count++] = 0;
    codes[count++] = static_cast<uint8_t>(key.wVirtualScanCode);
  }
  for (WORD repeat = std::max<WORD>(key.wRepeatCount, 1); repeat > 0; --repeat) {
    if (g_key_count + count > kKeyQueueSize) return;
    std::memcpy(g_keys + g_key_count, codes, count);
    g_key_count += count;
  }
}

[[noreturn]] void EndWithoutConsole() {
  ExitProgram(kBreakRequestStatus);
}

}  // namespace

bool OpenConsole() {
  constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
  g_input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, kShare, nullptr, OPEN_EXISTING, 0,
                        nullptr);
  g_output = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, kShare, nullptr, OPEN_EXISTING,
                         0, nullptr);
  if (g_input == INVALID_HANDLE_VALUE || g_output == INVALID_HANDLE_VALUE ||
      !GetConsoleMode(g_input, &g_input_mode_found) ||
      !GetConsoleMode(g_output, &g_output_mode_found)) {
    return false;
  }
  g_screen.fd = DescriptorForHandle(g_output, _O_WRONLY);
  if (g_screen.fd < 0) return false;
  g_screen.convert_to_utf8 = true;
  return true;
}

void InstallSignalHandlers() {
  g_break_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(OnControlEvent, TRUE);
  SetUnhandledExceptionFilter(OnCrash);
}

void SetUpConsole() {
  // Keys one by one as they are pressed, unseen, Ctrl-C among them.
  SetConsoleMode(g_input, g_input_mode_found &
                              ~(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT));
  SetConsoleMode(g_output,
                 g_output_mode_found | ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT);
}

void EnableInterruptKey() {
  InterlockedExchange(&g_interrupt_key, 1);
  DWORD mode;
  if (GetConsoleMode(g_input, &mode)) SetConsoleMode(g_input, mode | ENABLE_PROCESSED_INPUT);
}

std::string_view ConsoleKind() {
  return "Windows-Konsolen";
}

std::string_view SystemHelp() {
  return "LPT1 is the system's printer device: a port, or a network printer mapped\n"
         "onto it with \"net use LPT1: \\\\server\\queue\". Ctrl-Break breaks off the\n"
         "program; README-Windows.txt tells the rest.\n";
}

// The window, as a terminal clears its screen: what scrolled out of it
// above stays in the console's history.
void ClearScreen() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(g_output, &info)) return;
  const SMALL_RECT& window = info.srWindow;
  COORD top_left{0, window.Top};
  DWORD cells =
      static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(window.Bottom - window.Top + 1);
  DWORD done;
  FillConsoleOutputCharacterW(g_output, L' ', cells, top_left, &done);
  FillConsoleOutputAttribute(g_output, info.wAttributes, cells, top_left, &done);
  SetConsoleCursorPosition(g_output, top_left);
}

void ShowLine(std::string_view text) {
  WriteChars(g_screen, text);
  if (!EndLine(g_screen)) return;
  ActOnBreakIfPending();
}

uint8_t ReadKey() {
  for (;;) {
    if (g_key_count > 0) {
      uint8_t code = g_keys[0];
      std::memmove(g_keys, g_keys + 1, --g_key_count);
      ActOnBreakIfPending();
      return code;
    }
    ActOnBreakIfPending();
    HANDLE waits[2] = {g_input, g_break_event};
    DWORD woken = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    if (woken == WAIT_OBJECT_0 + 1) continue;
    if (woken != WAIT_OBJECT_0) EndWithoutConsole();
    INPUT_RECORD record;
    DWORD count = 0;
    if (!ReadConsoleInputW(g_input, &record, 1, &count)) EndWithoutConsole();
    if (count == 1 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) {
      QueueKey(record.Event.KeyEvent);
    }
  }
}

void TellFailureAtPrompt() {
  char report[kFailureReportSize];
  size_t size = FormatPromptReport(_isatty(kStandardError) != 0, report);
  if (size == 0) return;
  static_cast<void>(WriteAll(kStandardError, report, size));
  g_failure_told = 1;
}

void EndProgram(int status, std::string_view stdout_line) {
  FlushTextOutput(g_screen);
  ActOnBreakIfPending();
  ExitProgram(status, stdout_line.data(), stdout_line.size());
}

void StartRuntime() {
  InitializeCriticalSection(&g_ending);
  if (!OpenConsole()) {
    static constexpr char kNoConsole[] =
        "titlelist: no terminal: start it from a terminal window or console\n";
    // Nothing more can be done if even that fails.
    static_cast<void>(WriteAll(kStandardError, kNoConsole, sizeof kNoConsole - 1));
    EndProcess(1);
  }
  StopWhenNewFails();
  InstallSignalHandlers();
  OpenPrinter();
  SetUpConsole();
}

}  // namespace runtime

// The console on Windows: the console window, its modes, its key events and
// its control events. The console's own interface does here all that the
// terminal's settings, its byte sequences and the signals do elsewhere.
//
// Keys come as key events, not as byte sequences: Enter is 13, Esc 27 (at
// once, there is nothing to wait for), Ctrl-C 3 at the prompt, and a key
// that gives no character 0 and then its scan code (F1 is 0, 59).
//
// Ctrl-Break is the console's own CTRL_BREAK_EVENT. CTRL_C_EVENT (Ctrl-C once
// the run has begun, or sent by another program) is the system's break
// request, and closing the window, logging off and shutting down end the
// program as it does.

#include "runtime/console.h"

#include <algorithm>

#include "runtime/cp437.h"
#include "runtime/key_decoder.h"
#include "runtime/win32/internal.h"

namespace runtime {
namespace {

// The console window and everything the program and its control handler
// know of it. The handler runs in a thread the system starts for each
// event.
struct Console {
  HANDLE input = INVALID_HANDLE_VALUE;
  HANDLE output = INVALID_HANDLE_VALUE;
  DWORD input_mode_found = 0;
  DWORD output_mode_found = 0;
  // Set by the control handler; the event wakes a key wait.
  volatile LONG break_pending = 0;
  HANDLE break_event = nullptr;
  // Set once Ctrl-C may stop the run (EnableInterruptKey).
  volatile LONG interrupt_key = 0;
  // Whoever ends the program holds this to the end, so that the main thread
  // and the control handler's thread never both do.
  CRITICAL_SECTION ending;
};
Console g_console;

BOOL WINAPI OnControlEvent(DWORD event) {
  if (event == CTRL_BREAK_EVENT) {
    InterlockedExchange(&g_console.break_pending, 1);
    SetEvent(g_console.break_event);
    return TRUE;
  }
  // At the prompt Ctrl-C is an ordinary key, which the prompt ignores; a
  // console that sends it as an event all the same (wine's does) is taken
  // at its word that the key was pressed.
  if (event == CTRL_C_EVENT && !g_console.interrupt_key) return TRUE;
  // CTRL_C_EVENT during the run, CTRL_CLOSE_EVENT, CTRL_LOGOFF_EVENT,
  // CTRL_SHUTDOWN_EVENT: a break request of the system.
  EndOnBreakRequest(g_console.break_pending != 0);
}

// A crash gives the console back before the system deals with it as always.
LONG WINAPI OnCrash(EXCEPTION_POINTERS*) {
  RestoreConsole();
  return EXCEPTION_CONTINUE_SEARCH;
}

// The key codes of one key event, as the program has always read them: a
// character in code page 437, or 0 and the scan code.
void QueueKey(KeyDecoder& keys, const KEY_EVENT_RECORD& key) {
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
  // A held key may come as one event with a repeat count; what does not
  // fit is dropped whole.
  for (WORD repeat = std::max<WORD>(key.wRepeatCount, 1); repeat > 0; --repeat) {
    if (keys.count + count > sizeof keys.queue) return;
    for (size_t i = 0; i < count; ++i) QueueKeyCode(keys, codes[i]);
  }
}

}  // namespace

// Nothing takes a standard handle's place here: the console is opened by
// its own names.
FileHandle OpenConsole() {
  InitializeCriticalSection(&g_console.ending);
  DWORD error;
  g_console.input = OpenExisting("CONIN$", GENERIC_READ | GENERIC_WRITE, error);
  g_console.output = OpenExisting("CONOUT$", GENERIC_READ | GENERIC_WRITE, error);
  if (g_console.input == INVALID_HANDLE_VALUE || g_console.output == INVALID_HANDLE_VALUE ||
      !GetConsoleMode(g_console.input, &g_console.input_mode_found) ||
      !GetConsoleMode(g_console.output, &g_console.output_mode_found)) {
    return kNoFile;
  }
  return AsFileHandle(g_console.output);
}

void InstallSignalHandlers() {
  g_console.break_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(OnControlEvent, TRUE);
  SetUnhandledExceptionFilter(OnCrash);
}

// The system reserves the main thread's whole stack (the size the program's
// header asks for) when it starts the process, and no limit of the user's
// can shrink it later: nothing to take ahead.
void TakeStackAhead() {}

void SetUpConsole() {
  // Keys one by one as they are pressed, unseen, Ctrl-C among them.
  SetConsoleMode(g_console.input,
                 g_console.input_mode_found &
                     ~(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT));
  SetConsoleMode(g_console.output,
                 g_console.output_mode_found | ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT);
}

void EnableInterruptKey() {
  InterlockedExchange(&g_console.interrupt_key, 1);
  DWORD mode;
  if (GetConsoleMode(g_console.input, &mode)) {
    SetConsoleMode(g_console.input, mode | ENABLE_PROCESSED_INPUT);
  }
}

void BeginEnding() {
  EnterCriticalSection(&g_console.ending);
}

void RestoreConsole() {
  SetConsoleMode(g_console.input, g_console.input_mode_found);
  SetConsoleMode(g_console.output, g_console.output_mode_found);
}

bool BreakPending() {
  return g_console.break_pending != 0;
}

// A console program is never stopped and continued.
bool BackFromStop() {
  return false;
}

bool WaitForKeys(KeyDecoder& keys) {
  HANDLE waits[2] = {g_console.input, g_console.break_event};
  DWORD woken = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
  if (woken == WAIT_OBJECT_0 + 1) return true;
  if (woken != WAIT_OBJECT_0) return false;
  INPUT_RECORD record;
  DWORD count = 0;
  if (!ReadConsoleInputW(g_console.input, &record, 1, &count)) return false;
  if (count == 1 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) {
    QueueKey(keys, record.Event.KeyEvent);
  }
  return true;
}

void DropTypedAhead() {
  FlushConsoleInputBuffer(g_console.input);
}

// The window, as a terminal clears its screen: what scrolled out of it
// above stays in the console's history.
void ClearScreen() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(g_console.output, &info)) return;
  const SMALL_RECT& window = info.srWindow;
  COORD top_left{0, window.Top};
  DWORD cells =
      static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(window.Bottom - window.Top + 1);
  DWORD done;
  FillConsoleOutputCharacterW(g_console.output, L' ', cells, top_left, &done);
  FillConsoleOutputAttribute(g_console.output, info.wAttributes, cells, top_left, &done);
  SetConsoleCursorPosition(g_console.output, top_left);
}

std::string_view ConsoleKind() {
  return "Windows-Konsolen";
}

std::string_view SystemHelp() {
  return "LPT1 is the system's printer device: a port, or a network printer mapped\n"
         "onto it with \"net use LPT1: \\\\server\\queue\". Ctrl-Break breaks off the\n"
         "program; README-Windows.txt tells the rest.\n";
}

}  // namespace runtime

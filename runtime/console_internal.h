// What the POSIX console's files share with each other; the program itself uses
// console.h alone. One job a file:
//
//   console_posix.cpp           the terminal opened, and the lines shown on it
//   signals_posix.cpp           the signal handlers, the notes they leave, and
//                               the stack taken ahead
//   terminal_mode_posix.cpp     raw mode, set and given back
//   key_wait_posix.cpp          the wait for a key
//   terminal_charset_posix.cpp  the terminal's character set, and ESCDELAY
//   program_end_posix.cpp       every end of the program, and its failure report
#pragma once

#include <signal.h>

#include <cstddef>

namespace runtime {

// ---- State shared between the files -----------------------------------------

// The controlling terminal (console_posix.cpp), opened at start-up and never closed.
extern int g_tty;

// Notes the signal handlers leave for the program (signals_posix.cpp).
extern volatile sig_atomic_t g_break_pending;  // Ctrl-Break arrived
extern volatile sig_atomic_t g_show_again;     // continued after a stop

// How long a lone Esc waits for the rest of a sequence (key_wait_posix.cpp); set
// when the console is opened.
extern int g_escape_delay_ms;

// How the program ends on Ctrl-Break, on a break request, and when the
// terminal goes away.
inline constexpr int kBreakRequestStatus = 255;

// ---- signals_posix.cpp ------------------------------------------------------------

// Blocks every signal whose handler touches the terminal state while it
// lives.
struct SignalsBlocked {
  sigset_t old;
  SignalsBlocked();
  ~SignalsBlocked();
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;
};

// Blocks the handled signals for good, for the program's end.
void BlockSignalsForGood();

// The stack the program will ever need, in bytes: its deepest call, the
// list run's join with its 128 KiB index, and room to spare.
inline constexpr size_t kStackAhead = 256 * 1024;
// Takes that much stack now, below the caller, while a failure still ends
// the program before anything is shown: a stack that cannot grow later would
// end it by a crash instead. Where the stack cannot be had, the program ends
// as a failed request for memory does (memory.h), the terminal untouched.
// Called with the signal handlers installed.
void TakeStackAhead();

// ---- terminal_mode_posix.cpp ------------------------------------------------------

// Whether the program's job has the terminal now.
bool InForeground();
// Started in the background, waits until the job is brought into the
// foreground, before the terminal's settings are read or changed.
void WaitForForeground();
// Keeps the terminal's settings as found, to give them back on every way
// out. Returns false when they cannot be read.
bool SaveTerminalSettings();
// The closing restore. Called with the handled signals blocked, or from a
// handler.
void RestoreTerminal();
// For a stop: the terminal as found, while raw mode stays wanted. From a
// handler.
void SuspendRawMode();
// Raw mode again where it is wanted, after a stop or back in the foreground.
// From a handler.
void ResumeRawMode();

// ---- terminal_charset_posix.cpp ---------------------------------------------------

// ConverterForTerminal is in terminal_charset.h, for zkt too.
// How long a lone Esc waits, in milliseconds.
int EscapeDelayFromEnvironment();

// ---- program_end_posix.cpp --------------------------------------------------------

// Drops the typed-ahead keys and shows "^C".
void ShowBreak();
// The line about the first failure on the standard error, unless the prompt
// told it already.
void TellFailureAtEnd();
bool FailureToldAtPrompt();
// Ends the program as Ctrl-Break does if one is pending.
void ActOnBreakIfPending();
[[noreturn]] void EndWithoutTerminal();

// ---- console_posix.cpp ------------------------------------------------------------

void ShowScreenAgainIfContinued();
// Hands over what the screen's buffer holds.
void FlushScreen();

}  // namespace runtime

// The console: the controlling terminal or the console window as screen and
// keyboard, the Ctrl-Break key, and the program's start and end.
//
// The console is put into raw mode at start-up and given back exactly as it
// was found on every way out: normal end, Ctrl-Break, the break requests of
// the system, the memory failure, a crash, and while a stop suspends the
// program. Every way out ends in console.cpp; each platform's console.cpp
// (port.h) has the means: its terminal's settings or console modes, its key
// bytes or key events, its signals or control events.
//
// Ctrl-Break is the terminal's quit key Ctrl-\ (SIGQUIT) on a POSIX system
// and the console's own Ctrl-Break on Windows. It is noted when it arrives
// and acted upon at the end of the next key read (a waiting read ends at
// once), just after the next line shown on the screen, or at program end:
// typed-ahead keys are dropped, "^C" is shown and the program ends with 255.
//
// On a POSIX system the terminal's suspend key stops the program as a stop
// signal does; continued in the foreground, it shows the lines shown so far
// again, since the shell has written over the screen meanwhile.
//
// The break requests of the system (SIGINT, SIGTERM and SIGHUP; on Windows
// Ctrl-C during the run, closing the window, logging off and shutting down)
// end the program at once with 255, the console given back, nothing more
// shown (but the "^C" of a Ctrl-Break still pending). Every way out that the
// program takes itself leaves the line about the first failure on the
// standard error. Any other signal that ends a process gives the terminal
// back first and then ends it the way it always would.
//
// The console's texts and its modes that differ by system (ConsoleKind,
// SystemHelp, ClearScreen, EnableInterruptKey) are in port.h.
#pragma once

#include <cstdint>
#include <string_view>

namespace runtime {

// How the program ends on Ctrl-Break, on a break request, and when the
// console goes away.
inline constexpr int kBreakRequestStatus = 255;

// Brings the runtime up, in the order the program relies on: opens the
// console (with none, says so on the standard error and exits with status 1
// before any file is touched), sets up the memory failure and the signal
// handlers, takes the stack the program will need (ending as the memory
// failure does where it cannot be had), then opens the printer (a failure
// only sets the error status), and last puts the console into raw mode.
void StartRuntime();

// Shows one line of CP437 text and a line end (skipped while the error status
// is set), then acts on a pending Ctrl-Break.
void ShowLine(std::string_view text);

// Waits for one key and returns its code (see key_decoder.h).
uint8_t ReadKey();

// Says on the standard error what failed before the prompt, if anything did
// (only the printer's open can), so that the operator who finds the screen
// blank learns why at once and not only at the end, where it is then not
// said again. The screen itself stays as it is.
void TellFailureAtPrompt();

// Ends the program: closes the screen output (acting on a pending
// Ctrl-Break), gives the console back, writes `stdout_line` (if any) on the
// standard output, and exits with `status`. Takes no memory.
[[noreturn]] void EndProgram(int status, std::string_view stdout_line = {});

// A break request of the system, from its handler: shows "^C" where a
// Ctrl-Break is still pending (`break_key`), gives the console back, tells
// the first failure and ends the program with kBreakRequestStatus. Takes no
// memory and no lock but the ending's own.
[[noreturn]] void EndOnBreakRequest(bool break_key);

}  // namespace runtime

// The console: the controlling terminal as screen and keyboard, the
// Ctrl-Break key, and the end of the program.
//
// The terminal is put into raw mode at start-up and given back exactly as it
// was found on every way out: normal end, Ctrl-Break, break requests and
// termination signals, the memory failure, and while a stop signal suspends
// the program. Raw mode is set and given back in terminal_mode_posix.cpp and
// nowhere else; every way out is in program_end_posix.cpp or a handler in
// signals_posix.cpp (console_internal.h lists the console's files).
//
// Ctrl-Break is the terminal's quit key Ctrl-\ (SIGQUIT). It is noted when it
// arrives and acted upon at the end of the next key read (a waiting read ends
// at once), just after the next line shown on the screen, or at program end:
// typed-ahead keys are dropped, "^C" is shown and the program ends with 255.
//
// The terminal's suspend key stops the program as a stop signal does;
// continued in the foreground, it shows the lines shown so far again, since
// the shell has written over the screen meanwhile.
//
// SIGINT, SIGTERM and SIGHUP are break requests of the system: the program
// ends at once with 255, the terminal given back, nothing more shown (but the
// "^C" of a Ctrl-Break still pending). Every way out that the program takes
// itself leaves the line about the first failure on the standard error. Any other signal that ends
// a process gives the terminal back first and then ends it the way it always would.
//
// That is the POSIX console (the files named in console_internal.h). On
// Windows the console is the console window, and console_win32.cpp does the
// same with the console's own means: its modes for raw mode, its key events
// for the key codes, and its control events for the signals (see there).
#pragma once

#include <cstdint>
#include <string_view>

namespace runtime {

// Opens the controlling terminal. Returns false when there is none.
bool OpenConsole();
// The handlers for Ctrl-Break, the break requests, stops and every signal
// that would otherwise end the program with the terminal still raw. From here
// on Ctrl-Break is noted.
void InstallSignalHandlers();
// Raw mode.
void SetUpConsole();

// The kind of console this build is made for, as the start screen names it
// (CP437): "Linux-Terminals", "Windows-Konsolen".
std::string_view ConsoleKind();

// What the program's help says of this system: what LPT1 is, the key that
// breaks off the program, and where the rest is told. Whole lines.
std::string_view SystemHelp();

// Cursor home and erase the display, whatever the error status.
void ClearScreen();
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

// Lets Ctrl-C at the terminal raise a break request (SIGINT), so the operator
// can stop a slow printout. At the prompt Ctrl-C is an ordinary key.
void EnableInterruptKey();

// Ends the program: closes the screen output (acting on a pending
// Ctrl-Break), removes the signal handlers, gives the terminal back, writes
// `stdout_line` (if any) on the standard output, and exits with `status`.
// Takes no memory.
[[noreturn]] void EndProgram(int status, std::string_view stdout_line = {});

}  // namespace runtime

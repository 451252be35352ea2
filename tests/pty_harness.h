// Runs the real titlelist binary on a pseudo-terminal, the way an operator
// runs it in a terminal window: the tests type keys, send signals, read the
// exact bytes shown, the exit status and the terminal settings left behind.
// Runs programs without a terminal too, on pipes, as zkt is run, and any
// other program the tests need (a print scheduler and its commands,
// localedef, ...). This is the one place where the tests start processes.
// Every wait is bounded; a program that does not end in time is killed, and
// none outlives the test process, however that ends.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pty_harness {

using namespace std::chrono_literals;

inline constexpr std::chrono::milliseconds kDefaultWait = 10s;

struct Limit {
  int resource;  // RLIMIT_...
  rlim_t value;
};

struct User {
  uid_t uid;
  gid_t gid;
};

// How to start a program. Every field has its default, so that a start names
// only what it changes: {.args = {"--help"}, .terminal = false}.
struct Options {
  std::string cwd = ".";               // folder to start in
  std::vector<std::string> args = {};  // command-line arguments
  std::vector<std::string> env = {};   // NAME=value, added to the test's environment
  int stdin_fd = -1;                   // without a terminal: standard input from here, not `input`
  int stdout_fd = -1;                  // standard output elsewhere than the terminal
  int stderr_fd = -1;                  // standard error elsewhere than PtyRun::err
  bool stderr_on_terminal = false;     // standard error onto the terminal instead
  bool close_standard = false;         // start with descriptors 0, 1 and 2 closed
  // More descriptors to hand over: {its number in the program, ours}.
  std::vector<std::pair<int, int>> handed = {};
  std::vector<Limit> limits = {};  // resource limits to start under
  std::vector<int> blocked = {};   // signals blocked in the inherited mask
  std::optional<User> user = {};   // run as this user and group, with no others (root only)
  bool inject_faults = false;      // preload the fault library (fault_inject.h)
  // False: no terminal at all. Standard input is a pipe that gives `input`
  // and then ends; standard output a pipe collected in PtyRun::out.
  bool terminal = true;
  std::string input = {};
};

struct PtyRun {
  pid_t pid = -1;
  int pidfd = -1;  // readable once the program has ended
  int master = -1;
  // The terminal's own side, kept open so that its settings can still be
  // read once the program has ended.
  int slave = -1;
  std::string screen;  // every byte the program showed so far
  int err_fd = -1;     // our end of its standard error
  std::string err;     // what it wrote there, once it ended
  // Without a terminal: our ends of its standard output and input, what it
  // wrote to the one and what is still to go into the other.
  int out_fd = -1;
  std::string out;
  int in_fd = -1;
  std::string input;
  bool exited = false;
  int status = -1;    // exit status, or 128 + signal number when killed
  rusage usage{};     // its resource use (CPU time and so on), once it ended
  termios initial{};  // the settings the program was started with

  PtyRun() = default;
  PtyRun(const PtyRun&) = delete;
  PtyRun& operator=(const PtyRun&) = delete;
  ~PtyRun();
};

// The path of the titlelist binary under test.
std::string TitlelistPath();

// True where the binary was built with the sanitizers, whose allocator and
// address-space reservations leave no room for memory faults of our own.
bool Sanitized();

// Starts `binary` (found on the PATH when it names no folder) as the
// session leader of a new pseudo-terminal of 80 x 25 in ordinary (cooked)
// mode, or of a session without a terminal. A child that cannot be set up
// as asked ends at once: 126 when it cannot enter `cwd`, 125 when a limit
// cannot be set, 124 when it cannot become `user`, 127 when `binary` cannot
// be started.
void Start(PtyRun& run, const std::string& binary, const Options& options = {});

// Types `keys` as if they came from the keyboard.
void Type(PtyRun& run, std::string_view keys);

// Waits until `text` has been shown (anywhere in the screen bytes) or the
// program ended; true if it was shown.
bool WaitForScreen(PtyRun& run, std::string_view text,
                   std::chrono::milliseconds timeout = kDefaultWait);

// Waits for the program to end and collects what it still showed. On time-out
// the program is killed and false returned.
bool WaitForExit(PtyRun& run, std::chrono::milliseconds timeout = kDefaultWait);

// What a program run without a terminal came to.
struct CommandRun {
  int status = -1;     // exit status; -1 when it was killed after the time-out
  std::string output;  // its standard output, then its standard error
};

// Runs `argv` (the program found on the PATH) in `cwd` without a terminal
// and waits, at most `timeout`, for it to end.
CommandRun RunCommand(const std::vector<std::string>& argv, const std::filesystem::path& cwd,
                      std::chrono::milliseconds timeout);

// True while the program has not ended.
bool Running(PtyRun& run);

// Reads what is shown for `period`, for tests that check nothing happens.
void Settle(PtyRun& run, std::chrono::milliseconds period = 300ms);

// Closes the terminal's far side, as when a terminal window is closed.
void HangUp(PtyRun& run);

// The terminal settings as they are now.
termios Settings(const PtyRun& run);
bool SameSettings(const termios& a, const termios& b);

// The bytes shown by the start screen before any key is pressed.
std::string StartScreenBytes();

// Builds the locale de_DE.ISO-8859-1 (Latin-1) with localedef into `dir`,
// and returns the environment that selects it (LOCPATH and LC_ALL), or
// nothing when it cannot be built.
std::vector<std::string> Latin1Locale(const std::filesystem::path& dir);

}  // namespace pty_harness

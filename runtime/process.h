// Other programs, for a tool that starts them one after another and hands
// data between them (titlelist-lp): a pipe, a program found on the PATH and
// started with the descriptors and signal dispositions the tool chooses, its
// end awaited, the signals that ask the tool to end noted and passed on to
// the program it waits for, and a temporary folder of the user's alone.
//
// POSIX only (posix/process.cpp): Windows has no print spooler for such a
// tool to hand a list to, so the Windows build has neither this file's
// implementation nor titlelist-lp, its one user.
//
// Each operation returns 0 or the errno of the failed call, and sets no
// error status.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace runtime {

// ---- End requests -------------------------------------------------------

// From here on the signals that ask the tool to end (interrupt, quit,
// terminate, hang-up, the alarm and the two user signals) are noted instead
// of acted on, and each one is passed on at once to the watched program, if
// one runs (see ProgramStart). A reader gone from a pipe, and a file that
// reaches the size limit, are failed writes. Stop and continue keep their
// default actions: a stop stops the tool with the program it waits for.
void CatchEndRequests();

// The signal of the first end request caught, or 0.
int EndRequested();

// ---- Programs -----------------------------------------------------------

using ProgramId = int;

// The null device, in place of a descriptor of ours.
inline constexpr int kNullDevice = -1;

// Descriptor `number` of the new program is a copy of our descriptor
// `from` (or the null device).
struct Handover {
  int number;
  int from;
};

struct ProgramStart {
  // The program's name, looked up on the PATH, then its arguments, then a
  // null pointer. Passed on as they are: no shell sees them.
  const char* const* argv = nullptr;
  // Its descriptors besides those it shares with the tool (the standard
  // ones, unless given here). No other descriptor of the tool reaches it:
  // the runtime opens every one of its own closed on exec.
  std::span<const Handover> handovers;
  // Runs it with LC_ALL=C, for an output the tool reads.
  bool c_locale = false;
  // A shielded program ignores the end requests, whether they come from the
  // tool or from the terminal, and none is passed on to it: for one that
  // must finish what it has begun (a job half handed to the spooler). Any
  // other is watched: each end request the tool catches is passed on to it
  // until WaitForProgram has seen it end, and once one came it is not
  // started at all (EINTR).
  bool shielded = false;
};

// Starts the program into `id`, with every signal's action the default
// (but for the shield) and none blocked, as a program starts from a shell.
// One that cannot be found or run fails here (ENOENT, EACCES, ...).
int StartProgram(const ProgramStart& start, ProgramId& id);

// Waits until program `id` has ended, whatever signals come meanwhile, and
// gives its exit status, or 128 plus the number of the signal that ended it.
int WaitForProgram(ProgramId id, int& status);

// Whether the PATH finds a program `name` that the user may run.
bool FoundOnPath(const char* name);

// A pipe whose two ends are closed on exec: fds[0] reads, fds[1] writes.
int MakePipe(int (&fds)[2]);

// Copies everything from `from` up to its end into `to`, and counts it in
// `copied`. A failed read or write ends it.
int CopyToEnd(int from, int to, uint64_t& copied);

// ---- A temporary folder -------------------------------------------------

// Where temporary folders are made: $TMPDIR, or /tmp when it is not set or
// names no folder from the root.
const char* TemporaryPlace();

// A new folder there that only the user may enter (0700), named `prefix`
// and six random characters; its full name into `path`.
int MakeTemporaryFolder(const char* prefix, std::string& path);

// Creates the new file `name` in `folder`, readable and writable by the
// user alone (0600), and opens it for writing into `fd`.
int CreateFileIn(const std::string& folder, const char* name, int& fd);

// Opens the file `name` in `folder` for reading into `fd`.
int OpenFileIn(const std::string& folder, const char* name, int& fd);

// Removes `folder` with the files in it.
int RemoveTemporaryFolder(const std::string& folder);

}  // namespace runtime

// What the end-to-end tests of the list run share: the screen lines of a
// run, a full list of titles to print, starting a run, and LPT1 as a named
// pipe that the test reads (or does not read) itself.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "tests/pty_harness.h"
#include "tests/test_support.h"

namespace list_fixture {

extern const std::string kLoadingLines;
extern const std::string kPrintingLine;

// 1360 complete titles, every text at its full capacity: 109 bytes a line,
// more than twice what a pipe holds.
inline constexpr size_t kLineSize = 109;
inline constexpr size_t kPrintoutSize = 1360 * kLineSize;
void WriteFullList(const test_support::TempDir& dir);

// One title, key 1 in all four tables at record 1, every text at its full
// capacity but the identifier's and the exchange place's length bytes, which
// are set as given (above the capacity they run on into the following
// bytes). No other record matches anything.
void WriteOneTitle(const test_support::TempDir& dir, uint8_t kennung_length, uint8_t brs_length);

// Starts the program in `dir`, waits for its prompt and presses Enter.
void StartAndPressEnter(pty_harness::PtyRun& run, const test_support::TempDir& dir);

// The full list printed into LPT1 as a named pipe that the test reads, or
// leaves unread to hold the printout up. The pipe's read end is closed when
// the object goes, also after a failed assertion.
struct PipedPrintout {
  test_support::TempDir dir;
  int reader = -1;
  pty_harness::PtyRun run;

  PipedPrintout() = default;
  PipedPrintout(const PipedPrintout&) = delete;
  PipedPrintout& operator=(const PipedPrintout&) = delete;
  ~PipedPrintout() { CloseReader(); }

  // Writes the list and the pipe, starts the program and presses Enter.
  // Asserts: call it inside ASSERT_NO_FATAL_FAILURE.
  void Start();
  // The reader goes away.
  void CloseReader();
};

// Waits, at most ten seconds, until the program has filled the pipe and so
// waits in a write with nobody reading.
bool WaitUntilPipeFull(int fd);

// Reads the pipe until the program closes it (by ending), `limit` bytes came
// or ten seconds passed. After each `chunk` bytes it pauses for `pause`, as a
// slow printer does.
std::string ReadPrinter(int fd, size_t limit = SIZE_MAX, size_t chunk = SIZE_MAX,
                        std::chrono::milliseconds pause = {});

}  // namespace list_fixture

// The reference files and the printer that the load-and-join fuzz target
// hands to the program, both in memory, and the checks of what went through
// them. Everything here is made once and reused for every input.
#pragma once

#include <sys/socket.h>
#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// Reports a finding in a line that fuzz/run.sh picks out, and aborts so that
// the fuzzer keeps the input.
void Check(bool ok, const char* what);

// A regular file that lives in memory, opened by the program through `path`
// like any file on disk.
struct MemoryFile {
  int fd = -1;
  std::string path;
};

MemoryFile CreateMemoryFile(const char* name);
// The file then holds exactly `bytes`.
void SetMemoryFile(const MemoryFile& file, std::string_view bytes);
// Loads `file` into `table` (`table_size` bytes, filled with garbage first)
// with the program's own open and fill, and checks the load's rule against
// `bytes`, what the file holds: no error, then the whole 128-byte blocks that
// fit in the table, then zeros.
void LoadAndCheck(const MemoryFile& file, uint8_t* table, size_t table_size,
                  std::string_view bytes);

// A printer device that keeps each hand-over as a piece of its own. The
// pieces are checked a few dozen lines at a time, since taking each one
// from the device costs about as much as the program's own hand-over.
struct PrinterCapture {
  int device = -1;  // the side the program writes to
  int reader = -1;
  std::string expected;           // the lines not yet checked, each with CR LF
  std::vector<size_t> line_ends;  // where each of them ends in `expected`
  size_t expected_pieces = 0;     // how many hand-overs they take
  // The pieces last taken from the device, and how many of them are used up.
  static constexpr size_t kBatch = 64;
  char pieces[kBatch][256];
  mmsghdr messages[kBatch];
  iovec vectors[kBatch];
  size_t received = 0;
  size_t used = 0;
};

void OpenPrinterCapture(PrinterCapture& printer);
// Notes that `line` and CR LF are to reach the device in pieces of 128 bytes
// and a last one of at most 128, and checks what arrived when the pieces
// pile up.
void ExpectLine(PrinterCapture& printer, std::string_view line);
// Checks that the device got exactly the lines noted since the last check,
// in their pieces, and nothing else.
void CheckReceived(PrinterCapture& printer);

}  // namespace fuzz

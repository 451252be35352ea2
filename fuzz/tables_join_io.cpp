#include "fuzz/tables_join_io.h"

#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/block_file.h"
#include "runtime/error_status.h"
#include "runtime/text_output.h"
#include "tables/reference_tables.h"

namespace fuzz {
namespace {

bool AllZero(const uint8_t* p, size_t size) {
  // The first byte is zero and each byte equals the next.
  return size == 0 || (p[0] == 0 && std::memcmp(p, p + 1, size - 1) == 0);
}

}  // namespace

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "FINDING: tables and join: %s\n", what);
  std::abort();
}

MemoryFile CreateMemoryFile(const char* name) {
  MemoryFile file;
  file.fd = memfd_create(name, MFD_CLOEXEC);
  Check(file.fd >= 0, "no memory file");
  // Opening this path gives a new file description that starts at offset 0, wherever writes
  // through fd left theirs. The path works only while fd stays open.
  file.path = "/proc/self/fd/" + std::to_string(file.fd);
  Check(access(file.path.c_str(), R_OK) == 0, "a memory file cannot be opened by name");
  return file;
}

void SetMemoryFile(const MemoryFile& file, std::string_view bytes) {
  // The offset still stands where the previous input's write ended, so it is rewound first; the
  // truncation below then cuts off what a longer earlier input left behind.
  Check(lseek(file.fd, 0, SEEK_SET) == 0, "cannot write a memory file");
  Check(runtime::WriteAll(file.fd, bytes.data(), bytes.size()) == 0, "cannot write a memory file");
  Check(ftruncate(file.fd, static_cast<off_t>(bytes.size())) == 0, "cannot size a memory file");
}

void LoadAndCheck(const MemoryFile& file, uint8_t* table, size_t table_size,
                  std::string_view bytes) {
  std::memset(table, 0xA5, table_size);  // as if left over from an earlier input
  runtime::BlockFile block_file;
  runtime::OpenBlockFile(block_file, file.path.c_str(), tables::kBlockSize);
  tables::FillTable(block_file, table, table_size);
  Check(runtime::ErrorStatus() == 0, "loading a regular file failed");
  // Rounds down to whole blocks: a 300-byte file and a larger table give 256, so the last 44 bytes
  // must not show up in the table.
  size_t loaded = std::min(bytes.size(), table_size) / tables::kBlockSize * tables::kBlockSize;
  Check(std::memcmp(table, bytes.data(), loaded) == 0, "the table differs from the file");
  Check(AllZero(table + loaded, table_size - loaded), "a record no file supplied is not zero");
}

void OpenPrinterCapture(PrinterCapture& printer) {
  // One message per hand-over, so that the pieces can be seen.
  int ends[2];
  Check(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) == 0, "no socket pair");
  printer.device = ends[0];
  printer.reader = ends[1];
  // Room for many times the pieces checked at once, so that a program that
  // hands over far too many pieces is caught rather than left waiting.
  int room = 4 << 20;  // the system caps it
  setsockopt(printer.device, SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
  for (size_t k = 0; k < PrinterCapture::kBatch; ++k) {
    // These vectors point into the capture itself, so it must stay at the same address from here
    // on.
    printer.vectors[k] = {printer.pieces[k], sizeof printer.pieces[k]};
  }
}

namespace {

// The next piece the device got, or false when there is none.
bool NextPiece(PrinterCapture& printer, std::string_view& piece, bool& truncated) {
  if (printer.used == printer.received) {
    for (size_t k = 0; k < PrinterCapture::kBatch; ++k) {
      printer.messages[k] = {};
      printer.messages[k].msg_hdr.msg_iov = &printer.vectors[k];
      printer.messages[k].msg_hdr.msg_iovlen = 1;
    }
    // Without waiting, an empty queue returns -1, which counts as no piece, like any other
    // failure.
    int n =
        recvmmsg(printer.reader, printer.messages, PrinterCapture::kBatch, MSG_DONTWAIT, nullptr);
    printer.received = n > 0 ? static_cast<size_t>(n) : 0;
    printer.used = 0;
    if (printer.received == 0) return false;
  }
  const mmsghdr& message = printer.messages[printer.used];
  // The view points into the batch buffers and holds only until the next refill.
  piece = std::string_view(printer.pieces[printer.used], message.msg_len);
  truncated = (message.msg_hdr.msg_flags & MSG_TRUNC) != 0;
  ++printer.used;
  return true;
}

}  // namespace

void ExpectLine(PrinterCapture& printer, std::string_view line) {
  printer.expected += line;
  printer.expected += "\r\n";
  printer.line_ends.push_back(printer.expected.size());
  // Rounds up: 126 characters plus CR LF make one piece, 127 make two.
  printer.expected_pieces +=
      (line.size() + 2 + runtime::kTextBufferSize - 1) / runtime::kTextBufferSize;
  if (printer.expected_pieces >= PrinterCapture::kBatch) CheckReceived(printer);
}

void CheckReceived(PrinterCapture& printer) {
  const std::string& expected = printer.expected;
  size_t got = 0;
  for (size_t end : printer.line_ends) {
    while (got < end) {
      std::string_view piece;
      bool truncated = false;
      Check(NextPiece(printer, piece, truncated),
            "the device did not get the whole line and its line end");
      // A piece may not run past its line's end, so one hand-over cannot carry parts of two lines.
      // A 300-character line must arrive as 128, 128 and 46 bytes.
      Check(!truncated && piece.size() <= end - got &&
                std::memcmp(piece.data(), expected.data() + got, piece.size()) == 0,
            "the device got other bytes than the line and its line end");
      got += piece.size();
      if (got < end) {
        Check(piece.size() == runtime::kTextBufferSize, "a piece before the last is not 128 bytes");
      } else {
        Check(piece.size() <= runtime::kTextBufferSize, "a piece is longer than the buffer");
      }
    }
  }
  std::string_view piece;
  bool truncated = false;
  Check(!NextPiece(printer, piece, truncated), "the device got bytes after the last line end");
  printer.expected.clear();
  printer.line_ends.clear();
  printer.expected_pieces = 0;
}

}  // namespace fuzz

#include "tests/list_fixture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "tables/reference_record.h"
#include "tests/table_builder.h"
#include "tests/test_support.h"

namespace list_fixture {

using namespace pty_harness;
using test_support::TempDir;
using Clock = std::chrono::steady_clock;

namespace {

// LPT1 as a named pipe with its read end open before the program starts, so
// that the program's open finds a reader. Returns the read end, or -1.
int MakePrinterPipe(const TempDir& dir) {
  if (mkfifo((dir / "LPT1").c_str(), 0644) != 0) return -1;
  return open((dir / "LPT1").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

}  // namespace

const std::string kLoadingLines =
    "Laden der Kennungen...\r\n"
    "Laden der Titelnamen...\r\n"
    "Laden der Börsenplätze...\r\n"
    "Laden der Wertpapierkennummern...\r\n";
const std::string kPrintingLine = "Drucken...\r\n";

void WriteFullList(const TempDir& dir) {
  for (const tables::TableSpec* spec : tables::kLoadOrder) {
    table_builder::Table table(*spec);
    for (size_t n = 1; n <= tables::kTableRoom; ++n) {
      table.Put(n, static_cast<uint16_t>(n),
                std::string(spec->capacity, static_cast<char>('A' + n % 26)));
    }
    table.Write(dir.path);
  }
}

void WriteOneTitle(const TempDir& dir, uint8_t kennung_length, uint8_t brs_length) {
  for (const tables::TableSpec* spec : tables::kLoadOrder) {
    table_builder::Table table(*spec);
    for (size_t n = 1; n <= tables::kTableRoom; ++n) {
      uint16_t key = n == 1 ? 1 : spec == &tables::kNameSpec ? 2 : 3;
      table.Put(n, key, std::string(spec->capacity, static_cast<char>('a' + n % 26)));
    }
    if (spec == &tables::kKennungSpec) table.SetLength(1, kennung_length);
    if (spec == &tables::kBrsSpec) table.SetLength(1, brs_length);
    table.Write(dir.path);
  }
}

void StartAndPressEnter(PtyRun& run, const TempDir& dir) {
  Options options;
  options.cwd = dir.path.string();
  Start(run, TitlelistPath(), options);
  ASSERT_TRUE(WaitForScreen(run, StartScreenBytes())) << run.screen;
  Type(run, "\r");
}

std::string ReadPrinter(int fd, size_t limit, size_t chunk, std::chrono::milliseconds pause) {
  std::string got;
  auto deadline = Clock::now() + std::chrono::seconds(10);
  size_t since_pause = 0;
  while (got.size() < limit && Clock::now() < deadline) {
    pollfd pfd{fd, POLLIN, 0};
    if (poll(&pfd, 1, 50) <= 0) continue;
    char buf[4096];
    size_t want = std::min({sizeof buf, limit - got.size(), chunk - since_pause});
    ssize_t n = read(fd, buf, want);
    if (n == 0) break;  // the program ended
    if (n < 0) continue;
    got.append(buf, static_cast<size_t>(n));
    since_pause += static_cast<size_t>(n);
    if (since_pause == chunk) {
      std::this_thread::sleep_for(pause);
      since_pause = 0;
    }
  }
  return got;
}

void PipedPrintout::Start() {
  WriteFullList(dir);
  reader = MakePrinterPipe(dir);
  ASSERT_GE(reader, 0);
  StartAndPressEnter(run, dir);
}

void PipedPrintout::CloseReader() {
  if (reader >= 0) close(reader);
  reader = -1;
}

bool WaitUntilPipeFull(int fd) {
  // The pipe holds its capacity in pages, and a hand-over (at most 128 bytes,
  // never split) that does not fit into a page's rest starts the next one:
  // once the queue is this long, the writer is blocked.
  int capacity = fcntl(fd, F_GETPIPE_SZ);
  if (capacity <= 0) return false;
  const int pages = capacity / 4096;
  const int full = capacity - (pages + 1) * 128;
  return test_support::Eventually([&] {
    int queued = 0;
    ioctl(fd, FIONREAD, &queued);
    return queued >= full;
  });
}

}  // namespace list_fixture

// Loading the four reference files into their tables, and printing 1360
// title lines, handed over to a file through the printer's buffer.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "bench_tables.h"
#include "listing/title_list.h"
#include "runtime/block_file.h"
#include "runtime/error_status.h"
#include "runtime/text_output.h"
#include "tests/test_support.h"

namespace {

using bench_tables::Tables;

// The load without its screen line: open, size, one read, close, per file.
void BM_LoadFourFiles(benchmark::State& state) {
  test_support::TempDir dir;
  Tables source = bench_tables::Make(bench_tables::Case::kTypical);
  bench_tables::WriteFiles(source, dir.path);
  std::string paths[tables::kTableCount];
  Tables loaded;
  for (size_t i = 0; i < tables::kTableCount; ++i) {
    paths[i] = (dir / tables::kLoadOrder[i]->file_name).string();
    loaded.tables[i].resize(source.tables[i].size());
  }
  runtime::ClearErrorStatus();
  for (auto _ : state) {
    for (size_t i = 0; i < tables::kTableCount; ++i) {
      runtime::BlockFile file;
      runtime::OpenBlockFile(file, paths[i].c_str(), tables::kBlockSize);
      tables::FillTable(file, loaded.tables[i].data(), loaded.tables[i].size());
    }
    benchmark::ClobberMemory();
  }
  if (runtime::ErrorStatus() != 0) state.SkipWithError("a load failed");
  for (size_t i = 0; i < tables::kTableCount; ++i) {
    const std::vector<uint8_t>& table = loaded.tables[i];
    size_t whole_blocks = table.size() / tables::kBlockSize * tables::kBlockSize;
    if (!std::equal(table.begin(), table.begin() + whole_blocks, source.tables[i].begin())) {
      state.SkipWithError("a table did not load as written");
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 153000);
}
BENCHMARK(BM_LoadFourFiles)->Unit(benchmark::kMicrosecond);

// Every one of the 1360 titles printed, each line at its full 109 bytes.
// Every title matches at record 1, so the join takes next to no time.
void BM_Print1360Lines(benchmark::State& state) {
  test_support::TempDir dir;
  Tables t = bench_tables::Make(bench_tables::Case::kFirstRecord);
  tables::ReferenceTables refs = t.refs();
  int fd = open((dir / "LPT1").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  runtime::TextOutput printer;
  printer.fd = fd;
  runtime::ClearErrorStatus();
  for (auto _ : state) {
    lseek(fd, 0, SEEK_SET);
    for (listing::TitleLine line; listing::NextTitleLine(refs, line);) {
      listing::PrintTitleLine(printer, refs, line.number, line.title, line.match);
    }
  }
  off_t size = lseek(fd, 0, SEEK_END);
  close(fd);
  if (runtime::ErrorStatus() != 0) state.SkipWithError("a hand-over failed");
  if (size != 1360 * 109) state.SkipWithError("the printout has not the expected size");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}
BENCHMARK(BM_Print1360Lines)->Unit(benchmark::kMicrosecond);

}  // namespace

// Loading the four reference files into their tables, and formatting 1360
// title lines and handing them over to a file through the printer's buffer.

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
  struct Load {
    std::string path;
    std::vector<uint8_t> table;
    const std::vector<uint8_t>* written;
  };
  const std::vector<uint8_t>* written[] = {&source.kennung, &source.name, &source.brs,
                                           &source.valoren};
  std::vector<Load> loads;
  for (size_t i = 0; i < 4; ++i) {
    const tables::TableSpec& spec = *tables::kLoadOrder[i];
    loads.push_back(
        {(dir / spec.file_name).string(), std::vector<uint8_t>(spec.table_size()), written[i]});
  }
  runtime::ClearErrorStatus();
  for (auto _ : state) {
    for (Load& load : loads) {
      runtime::BlockFile file;
      runtime::OpenBlockFile(file, load.path.c_str(), tables::kBlockSize);
      tables::FillTable(file, load.table.data(), load.table.size());
    }
    benchmark::ClobberMemory();
  }
  if (runtime::ErrorStatus() != 0) state.SkipWithError("a load failed");
  for (const Load& load : loads) {
    size_t whole_blocks = load.table.size() / tables::kBlockSize * tables::kBlockSize;
    if (!std::equal(load.table.begin(), load.table.begin() + whole_blocks, load.written->begin())) {
      state.SkipWithError("a table did not load as written");
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 153000);
}
BENCHMARK(BM_LoadFourFiles)->Unit(benchmark::kMicrosecond);

// Every one of the 1360 titles printed, each line at its full 109 bytes.
void BM_FormatAndHandOver1360Lines(benchmark::State& state) {
  test_support::TempDir dir;
  Tables t = bench_tables::Make(bench_tables::Case::kTypical);
  tables::ReferenceTables refs = t.refs();
  std::vector<listing::TitleMatch> matches;
  for (uint16_t title = 1; title <= listing::kScanLimit; ++title) {
    matches.push_back(listing::JoinTitle(refs, title));
  }
  int fd = open((dir / "LPT1").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  runtime::TextOutput printer;
  printer.fd = fd;
  runtime::ClearErrorStatus();
  for (auto _ : state) {
    lseek(fd, 0, SEEK_SET);
    uint16_t line_number = 0;
    for (uint16_t title = 1; title <= listing::kScanLimit; ++title) {
      const listing::TitleMatch& match = matches[title - 1];
      if (!match.complete()) continue;
      runtime::WriteChars(printer, listing::FormatTitleLine(refs, ++line_number, title, match));
      runtime::EndLine(printer);
    }
  }
  off_t size = lseek(fd, 0, SEEK_END);
  close(fd);
  if (runtime::ErrorStatus() != 0) state.SkipWithError("a hand-over failed");
  if (size != 1360 * 109) state.SkipWithError("the printout has not the expected size");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}
BENCHMARK(BM_FormatAndHandOver1360Lines)->Unit(benchmark::kMicrosecond);

}  // namespace

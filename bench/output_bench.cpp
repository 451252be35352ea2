// Loading the four reference files into fresh tables, and printing the
// example data's title lines into a new printer file, both through the
// program's own functions.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "bench_tables.h"
#include "listing/title_list.h"
#include "min_max.h"
#include "runtime/block_file.h"
#include "runtime/error_status.h"
#include "runtime/printer.h"
#include "runtime/text_output.h"
#include "tests/test_support.h"

namespace {

using bench_tables::TableSet;

struct FreshTables {
  uint8_t* tables[tables::kTableCount] = {};
};

// Anonymous memory that no one has touched yet, as a fresh process's tables
// are: the load pays the first touch of every page, as the program's does.
bool Map(FreshTables& fresh) {
  for (size_t i = 0; i < tables::kTableCount; ++i) {
    void* p = mmap(nullptr, tables::kLoadOrder[i]->table_size(), PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return false;
    fresh.tables[i] = static_cast<uint8_t*>(p);
  }
  return true;
}

void Unmap(FreshTables& fresh) {
  for (size_t i = 0; i < tables::kTableCount; ++i) {
    if (fresh.tables[i] != nullptr) munmap(fresh.tables[i], tables::kLoadOrder[i]->table_size());
    fresh.tables[i] = nullptr;
  }
}

void Load(FreshTables& fresh, const std::string (&paths)[tables::kTableCount]) {
  for (size_t i = 0; i < tables::kTableCount; ++i) {
    runtime::BlockFile file;
    runtime::OpenBlockFile(file, paths[i].c_str(), tables::kBlockSize);
    tables::FillTable(file, fresh.tables[i], tables::kLoadOrder[i]->table_size());
  }
}

// The load without its screen lines: per file open, size, one read and close
// (FillTable), into tables mapped fresh for each run and unmapped after it,
// both of which count, as allocating the tables and ending the process do.
void BM_LoadFourFiles(benchmark::State& state) {
  test_support::TempDir dir;
  TableSet source = bench_tables::Make(bench_tables::Case::kTypical);
  source.Write(dir.path);
  std::string paths[tables::kTableCount];
  for (size_t i = 0; i < tables::kTableCount; ++i) {
    paths[i] = (dir / tables::kLoadOrder[i]->file_name).string();
  }
  runtime::ClearErrorStatus();
  for (auto _ : state) {
    FreshTables fresh;
    if (!Map(fresh)) {
      state.SkipWithError("mmap failed");
      break;
    }
    Load(fresh, paths);
    benchmark::DoNotOptimize(fresh.tables[0][0]);
    benchmark::ClobberMemory();
    Unmap(fresh);
  }
  if (runtime::ErrorStatus() != 0) state.SkipWithError("a load failed");
  // One more load the same way, kept to compare with the files.
  FreshTables check;
  if (!Map(check)) return;
  Load(check, paths);
  for (size_t i = 0; i < tables::kTableCount; ++i) {
    size_t loaded = source.owned.tables[i].size() / tables::kBlockSize * tables::kBlockSize;
    if (!std::equal(source.owned.tables[i].begin(), source.owned.tables[i].begin() + loaded,
                    check.tables[i]) ||
        std::any_of(check.tables[i] + loaded, check.tables[i] + source.owned.tables[i].size(),
                    [](uint8_t b) { return b != 0; })) {
      state.SkipWithError("a table did not load as written");
    }
  }
  Unmap(check);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 153000);
}
BENCHMARK(BM_LoadFourFiles)
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", bench_min_max::Min)
    ->ComputeStatistics("max", bench_min_max::Max);

// The list run's walk and printing on the example data: each run opens a new
// LPT1 as the printer does (created, appended to), joins the titles
// (PrintTitleList, with its key index) and prints each line part by part
// into the 128-byte buffer, handed over once per line. The previous run's
// file is removed with the clock stopped.
void BM_PrintExampleLines(benchmark::State& state) {
  TableSet t;
  if (!bench_tables::LoadExamples(t)) {
    state.SkipWithError("no example data in examples/");
    return;
  }
  tables::ReferenceTables refs = t.view();
  test_support::TempDir dir;
  const std::string lpt1 = (dir / "LPT1").string();
  runtime::ClearErrorStatus();
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(lpt1);
    state.ResumeTiming();
    runtime::TextOutput printer;
    printer.name = runtime::kPrinterName;
    if (runtime::OpenPrinterDevice(lpt1.c_str(), printer.handle) != 0) {
      state.SkipWithError("LPT1 could not be created");
      break;
    }
    listing::PrintTitleList(printer, refs);
    close(static_cast<int>(printer.handle));
  }
  if (runtime::ErrorStatus() != 0) state.SkipWithError("a hand-over failed");
  std::string printed = test_support::ReadFile(lpt1);
  if (printed != test_support::ReadFile(test_support::ExamplesDir() / "expected-printout")) {
    state.SkipWithError("the printout is not the expected one");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * printed.size()));
}
BENCHMARK(BM_PrintExampleLines)
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", bench_min_max::Min)
    ->ComputeStatistics("max", bench_min_max::Max);

}  // namespace

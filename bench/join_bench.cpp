// The join on full tables: one list run's lookups for all 1360 titles.
//
// Besides the time, each case reports the key comparisons the run makes and
// "cycles_per_cmp": the wall time of one comparison in cycles of the
// processor's nominal clock, as the benchmark library reads it.

#include <benchmark/benchmark.h>

#include <chrono>

#include "bench_tables.h"
#include "listing/title_list.h"

namespace {

using bench_tables::Tables;

void RunJoin(benchmark::State& state, Tables t) {
  tables::ReferenceTables refs = t.refs();
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    unsigned complete = 0;
    for (uint16_t title = 1; title <= listing::kScanLimit; ++title) {
      benchmark::DoNotOptimize(refs);
      complete += listing::JoinTitle(refs, title).complete();
    }
    benchmark::DoNotOptimize(complete);
  }
  std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  if (state.iterations() == 0) return;
  double comparisons = static_cast<double>(bench_tables::CountComparisons(t));
  double per_comparison = elapsed.count() / static_cast<double>(state.iterations()) / comparisons;
  state.counters["comparisons"] = comparisons;
  state.counters["cycles_per_cmp"] = per_comparison * benchmark::CPUInfo::Get().cycles_per_second;
}

void BM_JoinWorstCase(benchmark::State& state) {
  RunJoin(state, bench_tables::Make(bench_tables::Case::kWorst));
}
BENCHMARK(BM_JoinWorstCase)->Unit(benchmark::kMicrosecond);

void BM_JoinTypical(benchmark::State& state) {
  RunJoin(state, bench_tables::Make(bench_tables::Case::kTypical));
}
BENCHMARK(BM_JoinTypical)->Unit(benchmark::kMicrosecond);

void BM_JoinExampleData(benchmark::State& state) {
  Tables t;
  if (!bench_tables::LoadExamples(t)) {
    state.SkipWithError("no example data in examples/");
    return;
  }
  RunJoin(state, std::move(t));
}
BENCHMARK(BM_JoinExampleData)->Unit(benchmark::kMicrosecond);

}  // namespace

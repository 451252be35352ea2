// The join on full tables: one list run's lookups for all 1360 titles, by the
// plain search of each title (tests/plain_join.h) and by the key index of the
// list run (JoinTitles), which must find the same records faster.
//
// Besides the time, each case reports the key comparisons the plain search
// makes in a run and "cycles_per_cmp": the CPU time of the run (the
// thread's, not the wall time, which a busy machine stretches) divided by
// those comparisons, in cycles of the processor's nominal clock as the
// benchmark library reads it. The index join is charged with the same count,
// so its figure compares directly with the plain one. With
// --benchmark_repetitions every case also reports the min and max of the
// repetitions besides their mean, median and spread.

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <vector>

#include "bench_tables.h"
#include "listing/title_list.h"
#include "min_max.h"
#include "tests/plain_join.h"

namespace {

using bench_tables::TableSet;

unsigned PlainJoin(const tables::ReferenceTables& refs) {
  unsigned complete = 0;
  for (uint16_t title = 1; title <= listing::kScanLimit; ++title) {
    complete += plain_join::PlainJoin(refs, title).complete();
  }
  return complete;
}

unsigned IndexJoin(const tables::ReferenceTables& refs) {
  listing::TitleMatch matches[listing::kScanLimit];
  listing::JoinTitles(refs, matches);
  unsigned complete = 0;
  for (const listing::TitleMatch& m : matches) complete += m.complete();
  return complete;
}

using Join = unsigned (*)(const tables::ReferenceTables&);

// CPU time of this thread, as the benchmark library measures it.
double ThreadCpuSeconds() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void RunJoin(benchmark::State& state, TableSet t, Join join) {
  tables::ReferenceTables refs = t.view();
  const double start = ThreadCpuSeconds();
  for (auto _ : state) {
    benchmark::DoNotOptimize(refs);
    benchmark::DoNotOptimize(join(refs));
  }
  const double cpu_seconds = ThreadCpuSeconds() - start;
  if (state.iterations() == 0) return;
  double comparisons = static_cast<double>(bench_tables::CountComparisons(t));
  double per_comparison = cpu_seconds / static_cast<double>(state.iterations()) / comparisons;
  state.counters["comparisons"] = comparisons;
  state.counters["cycles_per_cmp"] = per_comparison * benchmark::CPUInfo::Get().cycles_per_second;
}

void Register(const char* name, bench_tables::Case c, Join join) {
  benchmark::RegisterBenchmark(
      name, [c, join](benchmark::State& state) { RunJoin(state, bench_tables::Make(c), join); })
      ->Unit(benchmark::kMicrosecond)
      ->ComputeStatistics("min", bench_min_max::Min)
      ->ComputeStatistics("max", bench_min_max::Max);
}

void RegisterExamples(const char* name, Join join) {
  benchmark::RegisterBenchmark(name,
                               [join](benchmark::State& state) {
                                 TableSet t;
                                 if (!bench_tables::LoadExamples(t)) {
                                   state.SkipWithError("no example data in examples/");
                                   return;
                                 }
                                 RunJoin(state, std::move(t), join);
                               })
      ->Unit(benchmark::kMicrosecond)
      ->ComputeStatistics("min", bench_min_max::Min)
      ->ComputeStatistics("max", bench_min_max::Max);
}

const int kRegistered = [] {
  Register("BM_JoinWorstCase", bench_tables::Case::kWorst, PlainJoin);
  Register("BM_IndexJoinWorstCase", bench_tables::Case::kWorst, IndexJoin);
  Register("BM_JoinTypical", bench_tables::Case::kTypical, PlainJoin);
  Register("BM_IndexJoinTypical", bench_tables::Case::kTypical, IndexJoin);
  RegisterExamples("BM_JoinExampleData", PlainJoin);
  RegisterExamples("BM_IndexJoinExampleData", IndexJoin);
  return 0;
}();

}  // namespace

// Full reference tables for the benchmarks, built with the tests' table
// builder: the join's worst case (no title has a match, so every lookup runs
// through all 1360 records), a typical case (every title matches once, at a
// random record), a case for the printout alone (every title matches at
// record 1), the whole run's worst case (every title matches at record 1360
// of each lookup table: the full join and every line printed) and the
// example data set.
#pragma once

#include <cstdint>

#include "tests/table_builder.h"

namespace bench_tables {

using table_builder::TableSet;

enum class Case { kWorst, kTypical, kFirstRecord, kLastRecord };

// Tables of their full room, every text as long as its capacity allows.
TableSet Make(Case c);

// The example data set, as the program would load it; false when its files
// are not there.
bool LoadExamples(TableSet& t);

// The key comparisons one list run makes on `t`.
uint64_t CountComparisons(TableSet& t);

}  // namespace bench_tables

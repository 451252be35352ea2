// Four tables held in memory by their owner rather than loaded by the
// program for itself: zkt's copies of a folder's files, and the tables the
// tests and benchmarks build. They are viewed as the program's own tables,
// so the join and the listing run on them unchanged.
#pragma once

#include <cstdint>
#include <vector>

#include "tables/reference_tables.h"

namespace tables {

struct OwnedTables {
  std::vector<uint8_t> tables[kTableCount];  // in load order, each a full table once filled

  ReferenceTables view() {
    ReferenceTables t;
    for (size_t i = 0; i < kTableCount; ++i) t[i] = tables[i].data();
    return t;
  }
};

}  // namespace tables

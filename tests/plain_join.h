// The join as the printer program always described it, for the tests and the
// benchmarks to hold the list run's join against: each lookup a plain linear
// search from record 1, stopping at the first record with the title's key
// among records 1 to 1360, nothing indexed or remembered.
#pragma once

#include <cstdint>

#include "listing/title_list.h"
#include "tables/reference_tables.h"

namespace plain_join {

inline listing::TitleMatch PlainJoin(const tables::ReferenceTables& t, uint16_t title) {
  listing::TitleMatch match;
  match.record[tables::kName] = title;
  const uint16_t key = tables::KeyOf(t, tables::kName, title);
  for (size_t table : {tables::kValoren, tables::kKennung, tables::kBrs}) {
    for (uint16_t n = 1; n <= listing::kScanLimit && match.record[table] == 0; ++n) {
      if (tables::KeyOf(t, table, n) == key) match.record[table] = n;
    }
  }
  return match;
}

}  // namespace plain_join

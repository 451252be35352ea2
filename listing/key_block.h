// The lookups of a block of up to eight titles in one pass over a lookup
// table. Each key's result is exactly that of its own linear search from
// record 1 (FindKey): the first of records 1 to 1360 with that key, or 0.
// The records are walked once for the whole block, each record's key compared
// with all the block's keys at once, and the walk ends as soon as every key
// has been found. Nothing is sorted, indexed or kept from one block to the
// next.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tables/reference_record.h"

namespace listing {

// Titles looked up together.
inline constexpr size_t kBlockTitles = 8;

// Sets found[i], for each i below `count` (1 to 8), to the record number
// (from 1) of the first of records 1..1360 of `table` whose key is keys[i],
// or to 0 if there is none. Leaves found[count] onward alone. Uses SSE2 where
// the compiler targets it, otherwise the same as FindKeysPortable.
void FindKeys(const uint8_t* table, const tables::TableSpec& spec,
              const uint16_t (&keys)[kBlockTitles], size_t count, uint16_t (&found)[kBlockTitles]);

// The same in plain C++ on any processor: the fallback where there is no
// SSE2, built everywhere so that it is tested everywhere.
void FindKeysPortable(const uint8_t* table, const tables::TableSpec& spec,
                      const uint16_t (&keys)[kBlockTitles], size_t count,
                      uint16_t (&found)[kBlockTitles]);

}  // namespace listing

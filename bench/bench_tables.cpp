#include "bench_tables.h"

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "listing/title_list.h"
#include "runtime/block_file.h"
#include "tests/plain_join.h"

namespace bench_tables {
namespace {

// Record n of `table` gets keys[n - 1] and a text of full capacity.
void Fill(table_builder::TableInSet& table, const std::vector<uint16_t>& keys) {
  for (size_t n = 1; n <= tables::kTableRoom; ++n) {
    table.Put(n, keys[n - 1], std::string(table.spec.capacity, static_cast<char>('A' + n % 26)));
  }
}

std::vector<uint16_t> Range(uint16_t first) {
  std::vector<uint16_t> keys(tables::kTableRoom);
  std::iota(keys.begin(), keys.end(), first);
  return keys;
}

}  // namespace

TableSet Make(Case c) {
  TableSet t;
  std::mt19937 random(1360);
  // Every title has the key 1 where all of them are to match one record.
  bool one_key = c == Case::kFirstRecord || c == Case::kLastRecord;
  Fill(t.name, one_key ? std::vector<uint16_t>(tables::kTableRoom, 1) : Range(1));
  for (table_builder::TableInSet* lookup : {&t.kennung, &t.brs, &t.valoren}) {
    std::vector<uint16_t> keys;
    if (c == Case::kWorst) {
      keys = Range(20000);  // no title key among them
    } else if (c == Case::kLastRecord) {
      keys = Range(20000);
      keys[listing::kScanLimit - 1] = 1;  // record 1360 holds the one title key
    } else {
      // The first 1360 titles' keys at random places among records 1 to 1360.
      keys = Range(1);
      if (c == Case::kTypical)
        std::shuffle(keys.begin(), keys.begin() + listing::kScanLimit, random);
    }
    Fill(*lookup, keys);
  }
  return t;
}

bool LoadExamples(TableSet& t) {
  std::filesystem::path dir = TITLELIST_EXAMPLES_DIR;
  for (size_t i = 0; i < tables::kTableCount; ++i) {
    std::filesystem::path path = dir / tables::kLoadOrder[i]->file_name;
    if (!std::filesystem::is_regular_file(path)) return false;
    std::vector<uint8_t>& table = t.owned.tables[i];
    runtime::BlockFile file;
    runtime::OpenBlockFile(file, path.c_str(), tables::kBlockSize);
    tables::FillTable(file, table.data(), table.size());
  }
  return true;
}

uint64_t CountComparisons(TableSet& t) {
  const tables::ReferenceTables refs = t.view();
  uint64_t comparisons = 0;
  for (uint16_t title = 1; title <= listing::kScanLimit; ++title) {
    listing::TitleMatch m = plain_join::PlainJoin(refs, title);
    for (size_t table : {tables::kValoren, tables::kKennung, tables::kBrs}) {
      comparisons += m.record[table] != 0 ? m.record[table] : listing::kScanLimit;
    }
  }
  return comparisons;
}

}  // namespace bench_tables

#include "bench_tables.h"

#include <algorithm>
#include <fstream>
#include <numeric>
#include <random>
#include <string>

#include "listing/title_list.h"
#include "runtime/block_file.h"
#include "tests/plain_join.h"

namespace bench_tables {
namespace {

using tables::TableSpec;

// A table of `spec` whose record n carries keys[n - 1] and a text of full
// capacity.
std::vector<uint8_t> Fill(const TableSpec& spec, const std::vector<uint16_t>& keys) {
  std::vector<uint8_t> table(spec.table_size());
  for (size_t n = 1; n <= tables::kTableRoom; ++n) {
    std::string text(spec.capacity, static_cast<char>('A' + n % 26));
    tables::EncodeRecord(table.data() + (n - 1) * spec.record_size(), spec.capacity, keys[n - 1],
                         text);
  }
  return table;
}

std::vector<uint16_t> Range(uint16_t first) {
  std::vector<uint16_t> keys(tables::kTableRoom);
  std::iota(keys.begin(), keys.end(), first);
  return keys;
}

}  // namespace

tables::ReferenceTables Tables::refs() {
  tables::ReferenceTables refs;
  for (size_t i = 0; i < tables::kTableCount; ++i) refs[i] = tables[i].data();
  return refs;
}

Tables Make(Case c) {
  Tables t;
  std::mt19937 random(1360);
  for (size_t i = 0; i < tables::kTableCount; ++i) {
    std::vector<uint16_t> keys;
    if (i == tables::kName) {
      // Every title has the key 1 where all of them are to match one record.
      bool one_key = c == Case::kFirstRecord || c == Case::kLastRecord;
      keys = one_key ? std::vector<uint16_t>(tables::kTableRoom, 1) : Range(1);
    } else if (c == Case::kWorst) {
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
    t.tables[i] = Fill(*tables::kLoadOrder[i], keys);
  }
  return t;
}

bool LoadExamples(Tables& t) {
  std::filesystem::path dir = TITLELIST_EXAMPLES_DIR;
  for (size_t i = 0; i < tables::kTableCount; ++i) {
    std::filesystem::path path = dir / tables::kLoadOrder[i]->file_name;
    if (!std::filesystem::is_regular_file(path)) return false;
    t.tables[i].assign(tables::kLoadOrder[i]->table_size(), 0);
    runtime::BlockFile file;
    runtime::OpenBlockFile(file, path.c_str(), tables::kBlockSize);
    tables::FillTable(file, t.tables[i].data(), t.tables[i].size());
  }
  return true;
}

uint64_t CountComparisons(const Tables& t) {
  Tables copy = t;
  tables::ReferenceTables refs = copy.refs();
  uint64_t comparisons = 0;
  for (uint16_t title = 1; title <= listing::kScanLimit; ++title) {
    listing::TitleMatch m = plain_join::PlainJoin(refs, title);
    for (size_t table : {tables::kValoren, tables::kKennung, tables::kBrs}) {
      comparisons += m.record[table] != 0 ? m.record[table] : listing::kScanLimit;
    }
  }
  return comparisons;
}

void WriteFiles(const Tables& t, const std::filesystem::path& dir) {
  for (size_t i = 0; i < tables::kTableCount; ++i) {
    std::ofstream out(dir / tables::kLoadOrder[i]->file_name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(t.tables[i].data()),
              static_cast<std::streamsize>(t.tables[i].size()));
  }
}

}  // namespace bench_tables

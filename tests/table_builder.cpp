#include "tests/table_builder.h"

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace table_builder {
namespace {

// The bytes of record `n`, or null (failing the test) where the table has none.
uint8_t* RecordAt(Table& table, size_t n) {
  const size_t size = table.spec.record_size();
  if (n >= 1 && n * size <= table.bytes.size()) return table.data() + (n - 1) * size;
  ADD_FAILURE() << table.spec.name << " has no record " << n;
  return nullptr;
}

}  // namespace

uint16_t FillerKey(const tables::TableSpec& spec) {
  return &spec == &tables::kNameSpec ? kTitleFiller : kLookupFiller;
}

Table::Table(const tables::TableSpec& spec, size_t records)
    : spec(spec), bytes(records * spec.record_size(), '\0') {
  for (size_t n = 1; n <= records; ++n) Put(n, FillerKey(spec), "");
}

void Table::Put(size_t n, uint16_t key, std::string_view text_cp437) {
  uint8_t* record = RecordAt(*this, n);
  if (record != nullptr && !tables::EncodeRecord(record, spec.capacity, key, text_cp437)) {
    ADD_FAILURE() << spec.name << " record " << n << ": \"" << text_cp437 << "\" is longer than "
                  << spec.capacity;
  }
}

void Table::Put(const std::vector<Record>& records) {
  for (size_t i = 0; i < records.size(); ++i) Put(i + 1, records[i].key, records[i].text);
}

void Table::SetLength(size_t n, uint8_t length) {
  if (uint8_t* record = RecordAt(*this, n)) record[0] = length;
}

void Table::Write(const std::filesystem::path& dir) const {
  test_support::WriteFile(dir / spec.file_name, bytes);
}

void TableSet::Write(const std::filesystem::path& dir) const {
  for (const Table* table : {&kennung, &name, &brs, &valoren}) table->Write(dir);
}

}  // namespace table_builder

/*
 * Fills reference tables with test records and writes them to disk. Table and TableInSet differ
 * only in where their bytes live; both pass edits to the same two local helpers, which locate the
 * record through RecordAt, so one bounds check covers every edit. The constructors size the bytes
 * first and then put a filler in each record, which later calls overwrite.
 */
#include "tests/table_builder.h"

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace table_builder {
namespace {

// The bytes of record `n` of a table of `spec` in `bytes`, or null (failing
// the test) where the table has none.
uint8_t* RecordAt(const tables::TableSpec& spec, uint8_t* bytes, size_t size, size_t n) {
  const size_t record_size = spec.record_size();
  // Rejecting 0 first keeps n - 1 from wrapping. The record must fit whole: with 10-byte records
  // in 25 bytes, record 2 starts at offset 10, while record 3 would need 30 bytes and is refused.
  if (n >= 1 && n * record_size <= size) return bytes + (n - 1) * record_size;
  ADD_FAILURE() << spec.name << " has no record " << n;
  return nullptr;
}

void Put(const tables::TableSpec& spec, uint8_t* bytes, size_t size, size_t n, uint16_t key,
         std::string_view text_cp437) {
  uint8_t* record = RecordAt(spec, bytes, size, n);
  // A null record has already failed the test in RecordAt, so it is not reported twice.
  if (record != nullptr && !tables::EncodeRecord(record, spec.capacity, key, text_cp437)) {
    ADD_FAILURE() << spec.name << " record " << n << ": \"" << text_cp437 << "\" is longer than "
                  << spec.capacity;
  }
}

void SetLength(const tables::TableSpec& spec, uint8_t* bytes, size_t size, size_t n,
               uint8_t length) {
  if (uint8_t* record = RecordAt(spec, bytes, size, n)) record[0] = length;
}

}  // namespace

uint16_t FillerKey(const tables::TableSpec& spec) {
  // Compares addresses, so a copy of kNameSpec would get kLookupFiller.
  return &spec == &tables::kNameSpec ? kTitleFiller : kLookupFiller;
}

Table::Table(const tables::TableSpec& spec, size_t records)
    : spec(spec), bytes(records * spec.record_size(), '\0') {
  for (size_t n = 1; n <= records; ++n) Put(n, FillerKey(spec), "");
}

void Table::Put(size_t n, uint16_t key, std::string_view text_cp437) {
  // Qualified because the member Put hides the helper of that name.
  table_builder::Put(spec, data(), bytes.size(), n, key, text_cp437);
}

void Table::Put(const std::vector<Record>& records) {
  // Records beyond the end of the list keep their contents.
  for (size_t i = 0; i < records.size(); ++i) Put(i + 1, records[i].key, records[i].text);
}

void Table::SetLength(size_t n, uint8_t length) {
  table_builder::SetLength(spec, data(), bytes.size(), n, length);
}

void Table::Write(const std::filesystem::path& dir) const {
  test_support::WriteFile(dir / spec.file_name, bytes);
}

void TableInSet::Put(size_t n, uint16_t key, std::string_view text_cp437) {
  table_builder::Put(spec, bytes.data(), bytes.size(), n, key, text_cp437);
}

void TableInSet::Put(const std::vector<Record>& records) {
  for (size_t i = 0; i < records.size(); ++i) Put(i + 1, records[i].key, records[i].text);
}

void TableInSet::SetLength(size_t n, uint8_t length) {
  table_builder::SetLength(spec, bytes.data(), bytes.size(), n, length);
}

TableSet::TableSet() {
  for (TableInSet* table : {&kennung, &name, &brs, &valoren}) {
    // Must come before Put, which checks n against the current size.
    table->bytes.assign(table->spec.table_size(), 0);
    for (size_t n = 1; n <= tables::kTableRoom; ++n) table->Put(n, FillerKey(table->spec), "");
  }
}

void TableSet::Write(const std::filesystem::path& dir) const {
  for (size_t i = 0; i < tables::kTableCount; ++i) {
    const std::vector<uint8_t>& bytes = owned.tables[i];
    // The explicit length keeps zero bytes from ending the data early.
    test_support::WriteFile(dir / tables::kLoadOrder[i]->file_name,
                            {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
  }
}

}  // namespace table_builder

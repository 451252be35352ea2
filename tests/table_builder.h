// Reference tables built record by record for the tests, in memory as the
// program holds them or written out as the files it loads. A record that does
// not fit fails the test; it never turns silently into a zeroed record, whose
// key 0 would match.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tables/owned_tables.h"
#include "tables/reference_tables.h"

namespace table_builder {

// Keys that no test looks for, so that records a test did not fill match
// nothing: one for titles, another for the three lookup tables.
inline constexpr uint16_t kTitleFiller = 0xFFFE;
inline constexpr uint16_t kLookupFiller = 0xFFFF;
uint16_t FillerKey(const tables::TableSpec& spec);

struct Record {
  uint16_t key;
  std::string text;  // CP437
};

// One table on its own, for a file of any number of records.
struct Table {
  // `records` records (a full table unless told), each with an empty text
  // and the filler key of its table.
  explicit Table(const tables::TableSpec& spec, size_t records = tables::kTableRoom);

  // Record `n` (from 1).
  void Put(size_t n, uint16_t key, std::string_view text_cp437);
  // `records` as records 1, 2, ...
  void Put(const std::vector<Record>& records);
  // Sets the length byte of record `n`, also above the capacity: a text that
  // runs on into the bytes after it.
  void SetLength(size_t n, uint8_t length);

  uint8_t* data() { return reinterpret_cast<uint8_t*>(bytes.data()); }
  // Writes the table as its file into `dir`.
  void Write(const std::filesystem::path& dir) const;

  const tables::TableSpec& spec;
  std::string bytes;  // the records back to back, as in the file
};

// One of the four tables of a TableSet, written in place with the same
// calls as a Table.
struct TableInSet {
  void Put(size_t n, uint16_t key, std::string_view text_cp437);
  void Put(const std::vector<Record>& records);
  void SetLength(size_t n, uint8_t length);

  const tables::TableSpec& spec;
  std::vector<uint8_t>& bytes;  // in the set's tables
};

// The four tables, full and filled with filler records to begin with.
struct TableSet {
  TableSet();
  // A copy or an assignment copies the bytes only: kennung, name, brs and
  // valoren always refer to the set's own tables.
  TableSet(const TableSet& other) : owned(other.owned) {}
  TableSet& operator=(const TableSet& other) {
    owned = other.owned;
    return *this;
  }

  tables::OwnedTables owned;
  TableInSet kennung{tables::kKennungSpec, owned.tables[tables::kKennung]};
  TableInSet name{tables::kNameSpec, owned.tables[tables::kName]};
  TableInSet brs{tables::kBrsSpec, owned.tables[tables::kBrs]};
  TableInSet valoren{tables::kValorenSpec, owned.tables[tables::kValoren]};

  tables::ReferenceTables view() { return owned.view(); }
  // Writes the four files, all their records, into `dir`.
  void Write(const std::filesystem::path& dir) const;
};

}  // namespace table_builder

// The four reference tables in memory, and the load that fills one from its
// file in the current folder.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "runtime/block_file.h"
#include "tables/reference_record.h"

namespace tables {

// References to the four tables, in load order (t[kName] is NAME). Each table
// is one block of its full size, zero where no file supplied records.
using ReferenceTables = std::array<uint8_t*, kTableCount>;

// The key and the text of record `n` (from 1) of table `table` (kName and so
// on). A text runs on past its capacity where its length byte says so, which
// never leaves the table for records up to 1360: the last of them starts well
// over 255 bytes before the table's end.
inline uint16_t KeyOf(const ReferenceTables& t, size_t table, size_t n) {
  const TableSpec& spec = *kLoadOrder[table];
  return RecordKey(RecordAt(t[table], spec.record_size(), n), spec.capacity);
}
inline std::string_view TextOf(const ReferenceTables& t, size_t table, size_t n) {
  return RecordText(RecordAt(t[table], kLoadOrder[table]->record_size(), n));
}

// Opens the table's file, allocates the table, and fills it (FillTable).
// Every step is taken even when an earlier one failed; failures only go into
// the error status. The table is kept until the program ends.
uint8_t* LoadTable(const TableSpec& spec);

// The whole 128-byte blocks that the load reads from a file of `file_blocks`
// blocks into a table of `table_size` bytes: never more than fit wholly.
size_t LoadedBlocks(size_t file_blocks, size_t table_size);

// The load's steps after the table is allocated: reads the whole blocks of
// the open `file` that fit in `table`, clears the rest of it, and closes the
// file.
// Returns the code of the last step that failed, 0 when none did.
uint16_t FillTable(runtime::BlockFile& file, uint8_t* table, size_t table_size);

}  // namespace tables

// The four reference tables in memory and the load sequence that fills them
// from their files in the current folder.
#pragma once

#include <array>
#include <cstdint>

#include "runtime/block_file.h"
#include "tables/reference_record.h"

namespace tables {

// References to the four tables, in load order (t[kName] is NAME). Each table
// is one block of its full size, zero where no file supplied records.
using ReferenceTables = std::array<uint8_t*, kTableCount>;

// The program's own tables: null until loaded, then kept until the program
// ends.
extern ReferenceTables g_tables;

// Shows the table's loading message, opens its file, allocates the table and
// sets `table` to it, then fills it (FillTable). Every step is taken even
// when an earlier one failed; failures only go into the error status.
void LoadTable(const TableSpec& spec, uint8_t*& table);

// The whole 128-byte blocks that the load reads from a file of `file_blocks`
// blocks into a table of `table_size` bytes: never more than fit wholly.
size_t LoadedBlocks(size_t file_blocks, size_t table_size);

// The load's steps after the table is allocated: reads the whole blocks of
// the open `file` that fit in `table`, clears the rest of it, and closes the
// file.
// Returns the code of the last step that failed, 0 when none did.
uint16_t FillTable(runtime::BlockFile& file, uint8_t* table, size_t table_size);

// Loads KENNUNG, NAME, BRS and VALOREN, in this order, into g_tables.
void LoadReferenceTables();

}  // namespace tables

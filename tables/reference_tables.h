// The four reference tables in memory and the load sequence that fills them
// from their files in the current folder.
#pragma once

#include <cstdint>

#include "runtime/block_file.h"
#include "tables/reference_record.h"

namespace tables {

// The program-wide references to the four tables; null until loaded. Each
// table is one block of its full size, zero where no file supplied records,
// and lives until the program ends.
struct ReferenceTables {
  uint8_t* kennung = nullptr;
  uint8_t* name = nullptr;
  uint8_t* brs = nullptr;
  uint8_t* valoren = nullptr;
};

extern ReferenceTables g_tables;

// Shows `message`, opens `file_name`, allocates the table and sets `table` to
// it, then reads the file's whole 128-byte blocks (as many as fit in the
// table) into it and closes the file. Every step is taken even when an
// earlier one failed; failures only go into the error status.
void LoadTable(const char* file_name, std::string_view message, size_t table_size, uint8_t*& table);

// The load's steps after the table is allocated: clears `table`, reads the
// whole blocks of the open `file` that fit in it, and closes the file.
void FillTable(runtime::BlockFile& file, uint8_t* table, size_t table_size);

// Loads KENNUNG, NAME, BRS and VALOREN, in this order, into g_tables.
void LoadReferenceTables();

}  // namespace tables

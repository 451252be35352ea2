// The list run: load the reference tables, join every title with its
// identifier, security number and exchange place, and print one numbered
// line per title that has all three.
#pragma once

#include <cstdint>
#include <string>

#include "listing/key_block.h"
#include "runtime/text_output.h"
#include "tables/reference_tables.h"

namespace listing {

// Only the first 1360 records of each table take part in the join.
inline constexpr uint16_t kScanLimit = 1360;

// The record number (from 1) of the first of records 1..1360 of `table`
// whose key is `key`, or 0 if there is none.
uint16_t FindKey(const uint8_t* table, const tables::TableSpec& spec, uint16_t key);

// The key of NAME record `title`, which the lookups search for.
uint16_t TitleKey(const tables::ReferenceTables& t, uint16_t title);

// The lookups for NAME record `title`: the record found in each lookup
// table, 0 where the key is missing.
struct TitleMatch {
  uint16_t valoren = 0;
  uint16_t kennung = 0;
  uint16_t brs = 0;
  bool complete() const { return valoren != 0 && kennung != 0 && brs != 0; }
};
// Each lookup is a plain linear search (FindKey): the reference that the
// block join below must always agree with.
TitleMatch JoinTitle(const tables::ReferenceTables& t, uint16_t title);

// The lookups of NAME records first .. first + count - 1 (count 1 to 8, all
// of them at most 1360), into matches[0 .. count - 1]: for every title the
// same as JoinTitle, found for the whole block in one pass over each lookup
// table (FindKeys).
void JoinTitles(const tables::ReferenceTables& t, uint16_t first, size_t count,
                TitleMatch (&matches)[kBlockTitles]);

// A line of the printout: which title it shows, with what, and its number.
struct TitleLine {
  uint16_t number = 0;  // 1 for the first line printed
  uint16_t title = 0;   // its NAME record
  TitleMatch match;
  // The walk's own: the lookups of the block of titles that holds `title`,
  // titles 1 to 8, 9 to 16 and so on; block_first is 0 before the first.
  uint16_t block_first = 0;
  TitleMatch block[kBlockTitles];
};

// The walk of a list run. Moves `line`, which starts as TitleLine{}, on to the
// next line printed: the next of titles 1 to 1360 whose three lookups all
// find a record, numbered one higher. Returns false after the last title;
// `line.number` then counts the lines printed. The titles are joined eight
// at a time (JoinTitles), so the tables must stay as they are for the whole
// walk. Takes no memory.
bool NextTitleLine(const tables::ReferenceTables& t, TitleLine& line);

// The bytes of one printed title line: SI (condensed print), the line number
// in four places, then identifier, title, security number and exchange place
// separated by " = ", each text exactly its length byte's count of bytes as
// stored. No line end.
std::string FormatTitleLine(const tables::ReferenceTables& t, uint16_t line_number, uint16_t title,
                            const TitleMatch& match);

// Prints the same bytes and a line end on `printer`, each part (SI, the
// number, each separator, each text) as a write of its own, so that a failed
// hand-over ends the line where the printer always ended it. Takes no memory.
void PrintTitleLine(runtime::TextOutput& printer, const tables::ReferenceTables& t,
                    uint16_t line_number, uint16_t title, const TitleMatch& match);

// The whole run, called once when the operator chose to print.
void PrintTitleList();

}  // namespace listing

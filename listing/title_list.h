// The list run's own work: join every title with its identifier, security
// number and exchange place, and print one numbered line per title that has
// all three, onto the printer it is given, from the tables it is given.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/text_output.h"
#include "tables/reference_tables.h"

namespace listing {

// Only the first 1360 records of each table take part in the join.
inline constexpr uint16_t kScanLimit = 1360;

// The records of one title: for each table, in load order (tables::kKennung
// and so on), the number (from 1) of its record that the title's line shows.
// record[kName] is the title itself; a lookup table's entry is the first of
// its records 1 to 1360 with the title's key, 0 where none has it.
struct TitleMatch {
  uint16_t record[tables::kTableCount] = {};
  bool complete() const;  // every lookup found a record
};

// The lookups of titles 1 to 1360, into matches[title - 1]. Each lookup table
// is indexed by key once, its records 1360 down to 1 so that the lowest
// number with a key is the one kept; each title's lookups are then three
// reads. Takes no memory: the index (128 KiB) is on the stack.
void JoinTitles(const tables::ReferenceTables& t, TitleMatch (&matches)[kScanLimit]);

// The bytes of one printed title line: SI (condensed print), the line number
// in four places, then identifier, title, security number and exchange place
// separated by " = ", each text exactly its length byte's count of bytes as
// stored. No line end.
std::string FormatTitleLine(const tables::ReferenceTables& t, uint16_t line_number,
                            const TitleMatch& match);

// Prints the same bytes and a line end on `printer`, each part (SI, the
// number, each separator, each text) as a write of its own, so that a failed
// hand-over ends the line where the printer always ended it. Takes no memory.
void PrintTitleLine(runtime::TextOutput& printer, const tables::ReferenceTables& t,
                    uint16_t line_number, const TitleMatch& match);

// Prints the lines of every title with all three lookups, numbered from 1,
// in title order. Returns how many it printed. Takes no memory.
uint16_t PrintTitleList(runtime::TextOutput& printer, const tables::ReferenceTables& t);

}  // namespace listing

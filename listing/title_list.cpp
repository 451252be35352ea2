/*
 * Joins titles to the lookup tables through an array with one entry for each possible 16-bit key,
 * then turns the complete matches into lines. PrintTitleList finishes the whole join before it
 * prints the first line. FormatTitleLine and PrintTitleLine both take their parts from
 * SplitTitleLine, which keeps their bytes the same; those parts are views into the tables and the
 * caller's digit buffer, so both must outlive their use.
 */
#include "listing/title_list.h"

#include <string_view>

namespace listing {
namespace {

using tables::kBrs;
using tables::kKennung;
using tables::kName;
using tables::kValoren;

constexpr char kCondensedPrint = 0x0F;
constexpr std::string_view kSeparator = " = ";

// SI, the number, then a separator and a text four times.
constexpr size_t kLineParts = 10;

// The parts of a title line in the order printed: identifier, title,
// security number, exchange place. The number is written into `digits`,
// right-aligned in four places.
void SplitTitleLine(const tables::ReferenceTables& t, uint16_t line_number, const TitleMatch& match,
                    char (&digits)[5], std::string_view (&parts)[kLineParts]) {
  // Filled from the right, without a terminator: 42 takes places 3 and 4, then blanks take 2 and
  // 1. Place 0 is used only from 10000 on, and the largest number, 65535, just fits.
  size_t start = sizeof digits;
  unsigned n = line_number;
  do {
    digits[--start] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  while (start > sizeof digits - 4) digits[--start] = ' ';
  parts[0] = {&kCondensedPrint, 1};
  parts[1] = {digits + start, sizeof digits - start};
  for (size_t i = 2; i < kLineParts; i += 2) parts[i] = kSeparator;
  parts[3] = tables::TextOf(t, kKennung, match.record[kKennung]);
  parts[5] = tables::TextOf(t, kName, match.record[kName]);
  parts[7] = tables::TextOf(t, kValoren, match.record[kValoren]);
  parts[9] = tables::TextOf(t, kBrs, match.record[kBrs]);
}

}  // namespace

bool TitleMatch::complete() const {
  for (uint16_t n : record) {
    if (n == 0) return false;
  }
  return true;
}

void JoinTitles(const tables::ReferenceTables& t, TitleMatch (&matches)[kScanLimit]) {
  uint16_t title_keys[kScanLimit];
  for (uint16_t title = 1; title <= kScanLimit; ++title) {
    matches[title - 1] = {};
    // Never 0, so whether a match is complete depends on the three lookups alone.
    matches[title - 1].record[kName] = title;
    title_keys[title - 1] = tables::KeyOf(t, kName, title);
  }
  // The first record with each key, 0 for none; back to all zeros after
  // each table.
  uint16_t first[1 << 16] = {};
  for (size_t table : {kValoren, kKennung, kBrs}) {
    // A later write replaces an earlier one: with key 500 at records 7 and 3, 7 is stored first
    // and then 3, which stays.
    for (uint16_t n = kScanLimit; n >= 1; --n) first[tables::KeyOf(t, table, n)] = n;
    for (uint16_t title = 1; title <= kScanLimit; ++title) {
      matches[title - 1].record[table] = first[title_keys[title - 1]];
    }
    // Clears just the entries this table set, at most 1360 instead of 65536. Left in place, they
    // would give the next table's lookups record numbers of this one.
    for (uint16_t n = 1; n <= kScanLimit; ++n) first[tables::KeyOf(t, table, n)] = 0;
  }
}

std::string FormatTitleLine(const tables::ReferenceTables& t, uint16_t line_number,
                            const TitleMatch& match) {
  char digits[5];
  std::string_view parts[kLineParts];
  SplitTitleLine(t, line_number, match, digits, parts);
  std::string line;
  for (std::string_view part : parts) line += part;
  return line;
}

void PrintTitleLine(runtime::TextOutput& printer, const tables::ReferenceTables& t,
                    uint16_t line_number, const TitleMatch& match) {
  char digits[5];
  std::string_view parts[kLineParts];
  SplitTitleLine(t, line_number, match, digits, parts);
  for (std::string_view part : parts) runtime::WriteChars(printer, part);
  runtime::EndLine(printer);
}

uint16_t PrintTitleList(runtime::TextOutput& printer, const tables::ReferenceTables& t) {
  TitleMatch matches[kScanLimit];
  JoinTitles(t, matches);
  uint16_t line_number = 0;
  for (const TitleMatch& match : matches) {
    // Counted up only for a title that is printed, so skipped titles leave no gap in the
    // numbering.
    if (match.complete()) PrintTitleLine(printer, t, ++line_number, match);
  }
  return line_number;
}

}  // namespace listing

#include "listing/title_list.h"

#include <string_view>

#include "runtime/console.h"
#include "runtime/printer.h"
#include "runtime/text_output.h"

namespace listing {
namespace {

using tables::kBrsSpec;
using tables::kKennungSpec;
using tables::kNameSpec;
using tables::kValorenSpec;
using tables::RecordAt;

constexpr char kCondensedPrint = 0x0F;
constexpr std::string_view kSeparator = " = ";

// SI, the number, then a separator and a text four times.
constexpr size_t kLineParts = 10;

// The text of record `n` of a table. Its length byte is trusted as the
// printer always trusted it: a length above the capacity runs on into the key
// and the next records, which never leaves the table (record 1360 starts well
// over 255 bytes before its end).
std::string_view TextOf(const uint8_t* table, const tables::TableSpec& spec, uint16_t n) {
  const uint8_t* record = RecordAt(table, spec.record_size(), n);
  return {reinterpret_cast<const char*>(record + 1), record[0]};
}

// The parts of a title line in the order printed. The number is written into
// `digits`, right-aligned in four places.
void SplitTitleLine(const tables::ReferenceTables& t, uint16_t line_number, uint16_t title,
                    const TitleMatch& match, char (&digits)[5],
                    std::string_view (&parts)[kLineParts]) {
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
  parts[3] = TextOf(t[tables::kKennung], kKennungSpec, match.kennung);
  parts[5] = TextOf(t[tables::kName], kNameSpec, title);
  parts[7] = TextOf(t[tables::kValoren], kValorenSpec, match.valoren);
  parts[9] = TextOf(t[tables::kBrs], kBrsSpec, match.brs);
}

}  // namespace

uint16_t FindKey(const uint8_t* table, const tables::TableSpec& spec, uint16_t key) {
  const size_t size = spec.record_size();
  const uint8_t* key_bytes = table + spec.capacity + 1;
  for (uint16_t n = 1; n <= kScanLimit; ++n, key_bytes += size) {
    if ((key_bytes[0] | (key_bytes[1] << 8)) == key) return n;
  }
  return 0;
}

uint16_t TitleKey(const tables::ReferenceTables& t, uint16_t title) {
  return tables::RecordKey(RecordAt(t[tables::kName], kNameSpec.record_size(), title),
                           kNameSpec.capacity);
}

TitleMatch JoinTitle(const tables::ReferenceTables& t, uint16_t title) {
  uint16_t key = TitleKey(t, title);
  TitleMatch match;
  match.valoren = FindKey(t[tables::kValoren], kValorenSpec, key);
  match.kennung = FindKey(t[tables::kKennung], kKennungSpec, key);
  match.brs = FindKey(t[tables::kBrs], kBrsSpec, key);
  return match;
}

void JoinTitles(const tables::ReferenceTables& t, uint16_t first, size_t count,
                TitleMatch (&matches)[kBlockTitles]) {
  uint16_t keys[kBlockTitles];
  for (size_t i = 0; i < count; ++i) keys[i] = TitleKey(t, static_cast<uint16_t>(first + i));
  uint16_t valoren[kBlockTitles], kennung[kBlockTitles], brs[kBlockTitles];
  FindKeys(t[tables::kValoren], kValorenSpec, keys, count, valoren);
  FindKeys(t[tables::kKennung], kKennungSpec, keys, count, kennung);
  FindKeys(t[tables::kBrs], kBrsSpec, keys, count, brs);
  for (size_t i = 0; i < count; ++i) matches[i] = {valoren[i], kennung[i], brs[i]};
}

bool NextTitleLine(const tables::ReferenceTables& t, TitleLine& line) {
  static_assert(kScanLimit % kBlockTitles == 0, "every block is a full one");
  while (line.title < kScanLimit) {
    const uint16_t title = ++line.title;
    if (line.block_first == 0 || title < line.block_first ||
        title >= line.block_first + kBlockTitles) {
      line.block_first = static_cast<uint16_t>((title - 1) / kBlockTitles * kBlockTitles + 1);
      JoinTitles(t, line.block_first, kBlockTitles, line.block);
    }
    line.match = line.block[title - line.block_first];
    if (line.match.complete()) {
      ++line.number;
      return true;
    }
  }
  return false;
}

std::string FormatTitleLine(const tables::ReferenceTables& t, uint16_t line_number, uint16_t title,
                            const TitleMatch& match) {
  char digits[5];
  std::string_view parts[kLineParts];
  SplitTitleLine(t, line_number, title, match, digits, parts);
  std::string line;
  for (std::string_view part : parts) line += part;
  return line;
}

void PrintTitleLine(runtime::TextOutput& printer, const tables::ReferenceTables& t,
                    uint16_t line_number, uint16_t title, const TitleMatch& match) {
  char digits[5];
  std::string_view parts[kLineParts];
  SplitTitleLine(t, line_number, title, match, digits, parts);
  for (std::string_view part : parts) runtime::WriteChars(printer, part);
  runtime::EndLine(printer);
}

void PrintTitleList() {
  tables::LoadReferenceTables();
  runtime::ShowLine("Drucken...");
  runtime::TextOutput& printer = runtime::Printer();
  for (TitleLine line; NextTitleLine(tables::g_tables, line);) {
    PrintTitleLine(printer, tables::g_tables, line.number, line.title, line.match);
  }
}

}  // namespace listing

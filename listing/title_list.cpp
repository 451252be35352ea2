#include "listing/title_list.h"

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

constexpr char kSeparator[] = " = ";
constexpr char kCondensedPrint = 0x0F;

void AppendText(std::string& line, const uint8_t* record) {
  // The length byte is trusted as the printer always trusted it: a length
  // above the capacity runs on into the key and the next records, which never
  // leaves the table (record 1360 starts well over 255 bytes before its end).
  line.append(reinterpret_cast<const char*>(record + 1), record[0]);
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

TitleMatch JoinTitle(const tables::ReferenceTables& t, uint16_t title) {
  uint16_t key =
      tables::RecordKey(RecordAt(t.name, kNameSpec.record_size(), title), kNameSpec.capacity);
  TitleMatch match;
  match.valoren = FindKey(t.valoren, kValorenSpec, key);
  match.kennung = FindKey(t.kennung, kKennungSpec, key);
  match.brs = FindKey(t.brs, kBrsSpec, key);
  return match;
}

std::string FormatTitleLine(const tables::ReferenceTables& t, uint16_t line_number, uint16_t title,
                            const TitleMatch& match) {
  std::string line(1, kCondensedPrint);
  std::string number = std::to_string(line_number);
  line.append(number.size() < 4 ? 4 - number.size() : 0, ' ');
  line += number;
  line += kSeparator;
  AppendText(line, RecordAt(t.kennung, kKennungSpec.record_size(), match.kennung));
  line += kSeparator;
  AppendText(line, RecordAt(t.name, kNameSpec.record_size(), title));
  line += kSeparator;
  AppendText(line, RecordAt(t.valoren, kValorenSpec.record_size(), match.valoren));
  line += kSeparator;
  AppendText(line, RecordAt(t.brs, kBrsSpec.record_size(), match.brs));
  return line;
}

void PrintTitleLine(runtime::TextOutput& printer, const tables::ReferenceTables& t,
                    uint16_t line_number, uint16_t title, const TitleMatch& match) {
  runtime::WriteByte(printer, kCondensedPrint);
  runtime::WriteNumber(printer, line_number, 4);
  runtime::WriteChars(printer, kSeparator);
  runtime::WriteShortString(printer,
                            RecordAt(t.kennung, kKennungSpec.record_size(), match.kennung));
  runtime::WriteChars(printer, kSeparator);
  runtime::WriteShortString(printer, RecordAt(t.name, kNameSpec.record_size(), title));
  runtime::WriteChars(printer, kSeparator);
  runtime::WriteShortString(printer,
                            RecordAt(t.valoren, kValorenSpec.record_size(), match.valoren));
  runtime::WriteChars(printer, kSeparator);
  runtime::WriteShortString(printer, RecordAt(t.brs, kBrsSpec.record_size(), match.brs));
  runtime::EndLine(printer);
}

void PrintTitleList() {
  tables::LoadReferenceTables();
  runtime::ShowLine("Drucken...");
  runtime::TextOutput& printer = runtime::Printer();
  uint16_t line_number = 0;
  for (uint16_t title = 1; title <= kScanLimit; ++title) {
    TitleMatch match = JoinTitle(tables::g_tables, title);
    if (!match.complete()) continue;
    PrintTitleLine(printer, tables::g_tables, ++line_number, title, match);
  }
}

}  // namespace listing

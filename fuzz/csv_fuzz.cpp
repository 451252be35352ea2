// Feeds the CSV reader of `zkt make` arbitrary text. Checked on every input:
//
// - it gives records or rejects the text with a DataError, nothing else;
// - no record it gives is blank, and their line numbers rise from line 1
//   and stay within the text's lines;
// - writing the records back as CSV (each field as CsvField writes it) and
//   reading that again gives the same fields.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "zkt/cli.h"
#include "zkt/csv.h"

namespace {

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "FINDING: csv: %s\n", what);
  std::abort();
}

std::string Write(const std::vector<zkt::CsvRecord>& records) {
  std::string text;
  for (const zkt::CsvRecord& record : records) {
    for (size_t i = 0; i < record.fields.size(); ++i) {
      if (i > 0) text += ',';
      text += zkt::CsvField(record.fields[i]);
    }
    text += '\n';
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<zkt::CsvRecord> records;
  try {
    records = zkt::ParseCsv(text);
  } catch (const zkt::DataError&) {
    return 0;  // rejected with a message: fine
  }
  size_t lines = 1;
  for (char c : text) lines += c == '\n';
  size_t previous_line = 0;
  for (const zkt::CsvRecord& record : records) {
    Check(!record.fields.empty(), "a record without fields");
    Check(!(record.fields.size() == 1 && record.fields[0].empty()), "a blank record");
    Check(record.line > previous_line, "line numbers do not rise");
    Check(record.line <= lines, "a line number past the text");
    previous_line = record.line;
  }

  std::vector<zkt::CsvRecord> again;
  try {
    again = zkt::ParseCsv(Write(records));
  } catch (const zkt::DataError&) {
    Check(false, "what was read, written back, is rejected");
  }
  Check(again.size() == records.size(), "written back, the records are not as many");
  for (size_t i = 0; i < records.size(); ++i) {
    Check(again[i].fields == records[i].fields, "written back, a record reads differently");
  }
  return 0;
}

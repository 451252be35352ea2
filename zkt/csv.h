// Comma-separated values as zkt reads and writes them: RFC 4180, fields in
// double quotes when they hold a comma, a quote or a line end, a quote inside
// written twice; lines end in LF or CR LF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zkt {

struct CsvRecord {
  size_t line = 0;  // the line the record starts on, from 1
  std::vector<std::string> fields;
};

// The records of `text`, but no more than the first `max_records`. Empty
// lines are skipped. A quoted field that is not closed, or a quote in the
// middle of an unquoted field, is a DataError naming the line.
std::vector<CsvRecord> ParseCsv(std::string_view text, size_t max_records = SIZE_MAX);

// `field` as one CSV field, quoted when it needs to be.
std::string CsvField(std::string_view field);

}  // namespace zkt

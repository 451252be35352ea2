// Comma-separated values as zkt reads and writes them: RFC 4180, fields in
// double quotes when they hold the separator, a quote or a line end, a quote
// inside written twice; lines end in LF or CR LF. The separator is a comma,
// or a semicolon, as spreadsheets in locales that write decimal commas
// (German, ...) save CSV.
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

// The separator of `text`: the first comma or semicolon outside quotes on
// its first line that is not empty (the header, where there is one; a key
// holds neither); a comma when that line has none.
char FindSeparator(std::string_view text);

// The records of `text`, fields separated by `separator`, but no more than
// the first `max_records`. Empty lines are skipped. A quoted field that is
// not closed, or a quote in the middle of an unquoted field, is a DataError
// naming the line.
std::vector<CsvRecord> ParseCsv(std::string_view text, size_t max_records = SIZE_MAX,
                                char separator = ',');

// `field` as one CSV field between `separator`s, quoted when it needs to
// be.
std::string CsvField(std::string_view field, char separator = ',');

}  // namespace zkt

/*
 * Finds the separator of a CSV text, splits the text into records and quotes single fields for
 * writing. ParseCsv does not detect the separator itself, so a caller that accepts both passes it
 * FindSeparator's result. It walks the text once and throws at the first misplaced quote, so no
 * partial result is returned. CsvField doubles quotes and ParseCsv undoes that.
 */
#include "zkt/csv.h"

#include "zkt/cli.h"

namespace zkt {

char FindSeparator(std::string_view text) {
  bool quoted = false;
  bool empty_line = true;
  for (char c : text) {
    // A doubled quote flips the state twice and so leaves it unchanged, with no need to look
    // ahead.
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == ',' || c == ';') return c;
    if (c == '\n' && !empty_line) break;
    empty_line = empty_line && (c == '\n' || c == '\r');
  }
  return ',';
}

std::vector<CsvRecord> ParseCsv(std::string_view text, size_t max_records, char separator) {
  std::vector<CsvRecord> records;
  size_t line = 1;
  size_t i = 0;
  // The limit is tested between records, so errors after the last wanted record go unnoticed.
  while (i < text.size() && records.size() < max_records) {
    CsvRecord record;
    record.line = line;
    std::string field;
    bool quoted = false;  // inside a quoted field
    size_t quote_line = 0;
    bool ended = false;
    while (!ended) {
      if (i >= text.size()) {
        // Names the line of the opening quote, since `line` may have moved on through line ends
        // inside the field.
        if (quoted) {
          throw DataError("line " + std::to_string(quote_line) + ": a quoted field is not closed");
        }
        ended = true;
      } else if (quoted) {
        char c = text[i++];
        if (c == '"') {
          if (i < text.size() && text[i] == '"') {
            field += '"';
            ++i;
          } else {
            quoted = false;
            // After the closing quote only the separator or the line end may
            // come.
            if (i < text.size() && text[i] != separator && text[i] != '\n' &&
                !(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
              throw DataError("line " + std::to_string(line) +
                              ": a closing quote must end its field");
            }
          }
        } else {
          // Line ends inside quotes belong to the field but still count, so that later records and
          // messages carry the right line.
          if (c == '\n') ++line;
          field += c;
        }
        continue;
      } else if (text[i] == separator) {
        record.fields.push_back(std::move(field));
        field.clear();
        ++i;
      } else if (text[i] == '\n' ||
                 (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
        i += text[i] == '\r' ? 2 : 1;
        ++line;
        ended = true;
      } else if (text[i] == '"') {
        if (!field.empty()) {
          throw DataError("line " + std::to_string(line) +
                          ": a quote inside an unquoted field (quote the whole field and write "
                          "the quote twice)");
        }
        quoted = true;
        quote_line = line;
        ++i;
      } else {
        field += text[i++];
      }
    }
    // The last field has no separator after it and is added here: "a,b," gives three fields, the
    // third empty.
    record.fields.push_back(std::move(field));
    bool blank = record.fields.size() == 1 && record.fields[0].empty();
    if (!blank) records.push_back(std::move(record));
  }
  return records;
}

std::string CsvField(std::string_view field, char separator) {
  // The closing '\0' ends the set for find_first_of, which takes it as a C string.
  const char special[] = {separator, '"', '\r', '\n', '\0'};
  if (field.find_first_of(special) == std::string_view::npos) return std::string(field);
  std::string out = "\"";
  for (char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

}  // namespace zkt

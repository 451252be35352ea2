// Builds the four example reference files (KENNUNG.ZKT, NAME.ZKT, BRS.ZKT,
// VALOREN.ZKT) from the readable title list source/titles.csv, with zkt
// make's own reading of CSV, keys and texts and its writing of files.
//
//   make_examples <titles.csv> <output folder>
//
// The CSV is UTF-8 with the header "key,identifier,name,valor,exchange" and
// one title per row, rows in NAME record order. A row adds its identifier,
// valor and exchange to KENNUNG, VALOREN and BRS unless the cell is empty or
// that table already holds the same key with the same text; so a later row
// with the same key and another text adds a record that the first one shadows.
// Any bad row stops the build with its line number and exit status 1, and
// then no file is written.
#include <cstdint>
#include <cstdio>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "runtime/cp437.h"
#include "tables/reference_record.h"
#include "zkt/cli.h"
#include "zkt/csv.h"
#include "zkt/whole_file.h"

namespace {

const std::vector<std::string> kColumns = {"key", "identifier", "name", "valor", "exchange"};
constexpr size_t kIdentifier = 1, kName = 2, kValor = 3, kExchange = 4;

// One file being built: its records back to back, and the (key, text) pairs it
// already holds so that a repeated pair adds nothing.
struct FileImage {
  const tables::TableSpec* table;
  std::string bytes;
  std::set<std::pair<uint16_t, std::string>> present;
  size_t records = 0;
};

// Appends one record; an empty `text` adds nothing unless `always` (NAME).
// Returns why it cannot, or "".
std::string AddRecord(FileImage& file, uint16_t key, const std::string& text,
                      const std::string& column, bool always) {
  if (!always && (text.empty() || file.present.count({key, text}) != 0)) return "";
  if (file.records == tables::kTableRoom) {
    return std::string(file.table->file_name) + " would get more than " +
           std::to_string(tables::kTableRoom) + " records";
  }
  std::string record(file.table->record_size(), '\0');
  if (!tables::EncodeRecord(reinterpret_cast<uint8_t*>(record.data()), file.table->capacity, key,
                            text)) {
    return column + ": longer than " + std::to_string(file.table->capacity) + " characters";
  }
  file.bytes += record;
  file.present.insert({key, text});
  ++file.records;
  return "";
}

// Adds one data row to the four files (in load order); returns why it
// cannot, or "".
std::string AddRow(const zkt::CsvRecord& row, FileImage (&files)[tables::kTableCount]) {
  if (row.fields.size() != kColumns.size()) {
    return "expected 5 cells (key,identifier,name,valor,exchange), found " +
           std::to_string(row.fields.size());
  }
  std::optional<unsigned long> key = zkt::ParseNumber(row.fields[0], 65535);
  if (!key) return "key: must be a whole number from 0 to 65535";
  std::string texts[5];
  for (size_t c = 1; c < kColumns.size(); ++c) {
    std::string problem;
    if (!runtime::Utf8ToCp437(row.fields[c], texts[c], problem))
      return kColumns[c] + ": " + problem;
  }
  if (texts[kName].empty()) return "name: a title needs a name";
  // The column that goes into each table, in load order.
  const size_t column_of[tables::kTableCount] = {kIdentifier, kName, kExchange, kValor};
  for (size_t i = 0; i < tables::kTableCount; ++i) {
    const size_t c = column_of[i];
    std::string why =
        AddRecord(files[i], static_cast<uint16_t>(*key), texts[c], kColumns[c], i == tables::kName);
    if (!why.empty()) return why;
  }
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_examples <titles.csv> <output folder>\n");
    return 2;
  }
  const std::string csv_path = argv[1];
  const std::string out_dir = argv[2];
  FileImage files[tables::kTableCount];
  for (size_t i = 0; i < tables::kTableCount; ++i) files[i].table = tables::kLoadOrder[i];
  try {
    // As zkt make reads its CSV: at most 4 MiB, a byte order mark skipped.
    const zkt::InputRules rules{4 << 20, "far more than 1500 titles take", "give the CSV file"};
    std::string csv = zkt::ReadInputFile(csv_path, rules);
    if (csv.starts_with("\xEF\xBB\xBF")) csv.erase(0, 3);
    // The header, the titles NAME holds and one more, which is refused.
    std::vector<zkt::CsvRecord> rows;
    try {
      rows = zkt::ParseCsv(csv, tables::kTableRoom + 2);
    } catch (const zkt::DataError& error) {  // "line N: ..."
      std::fprintf(stderr, "%s: %s\n", csv_path.c_str(), error.what());
      return 1;
    }
    if (rows.empty() || rows[0].line != 1 || rows[0].fields != kColumns) {
      std::fprintf(stderr, "%s:1: the header must be \"key,identifier,name,valor,exchange\"\n",
                   csv_path.c_str());
      return 1;
    }
    for (size_t r = 1; r < rows.size(); ++r) {
      const std::string why = AddRow(rows[r], files);
      if (!why.empty()) {
        std::fprintf(stderr, "%s:%zu: %s\n", csv_path.c_str(), rows[r].line, why.c_str());
        return 1;
      }
    }
    for (const FileImage& file : files) {
      const std::string path = out_dir + "/" + file.table->file_name;
      zkt::WriteFileAtomically(path, file.bytes);
      std::printf("%s: %zu records\n", path.c_str(), file.records);
    }
  } catch (const zkt::DataError& error) {  // names its file
    std::fprintf(stderr, "make_examples: %s\n", error.what());
    return 1;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "make_examples: out of memory\n");
    return 1;
  }
  return 0;
}

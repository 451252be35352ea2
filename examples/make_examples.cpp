// Builds the four example reference files (KENNUNG.ZKT, NAME.ZKT, BRS.ZKT,
// VALOREN.ZKT) from the readable title list source/titles.csv.
//
//   make_examples <titles.csv> <output folder>
//
// The CSV is UTF-8 with the header "key,identifier,name,valor,exchange" and
// one title per row, rows in NAME record order. A row adds its identifier,
// valor and exchange to KENNUNG, VALOREN and BRS unless the cell is empty or
// that table already holds the same key with the same text; so a later row
// with the same key and another text adds a record that the first one shadows.
// Any bad row stops the build with its line number and exit status 1.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/cp437.h"
#include "tables/reference_record.h"

namespace {

constexpr std::string_view kHeader = "key,identifier,name,valor,exchange";
constexpr std::string_view kColumns[] = {"key", "identifier", "name", "valor", "exchange"};

// One file being built: its records back to back, and the (key, text) pairs it
// already holds so that a repeated pair adds nothing.
struct FileImage {
  const tables::TableSpec* table;
  std::vector<uint8_t> bytes;
  std::set<std::pair<uint16_t, std::string>> present;
  size_t records = 0;
};

struct RowError {
  std::string message;
};

// The cell as CP437 bytes; printable characters only, since the text goes
// straight to the printer.
std::string ToCp437(std::string_view cell, std::string_view column) {
  std::string out;
  size_t pos = 0;
  while (pos < cell.size()) {
    long c = runtime::DecodeUtf8(cell, pos);
    if (c < 0) throw RowError{std::string(column) + ": not valid UTF-8"};
    int b = runtime::UnicodeToCp437(static_cast<char32_t>(c));
    if (b < 0x20 || b == 0x7F) {
      std::ostringstream msg;
      msg << column << ": character U+" << std::hex << std::uppercase << static_cast<uint32_t>(c)
          << " is not a printable code page 437 character";
      throw RowError{msg.str()};
    }
    out += static_cast<char>(b);
  }
  return out;
}

uint16_t ParseKey(std::string_view cell) {
  if (cell.empty() || cell.size() > 5) throw RowError{"key: must be a number from 1 to 65535"};
  uint32_t value = 0;
  for (char ch : cell) {
    if (ch < '0' || ch > '9') throw RowError{"key: must be a number from 1 to 65535"};
    value = value * 10 + static_cast<uint32_t>(ch - '0');
  }
  if (value < 1 || value > 65535) throw RowError{"key: must be a number from 1 to 65535"};
  return static_cast<uint16_t>(value);
}

std::vector<std::string_view> SplitCells(std::string_view line) {
  if (line.find('"') != std::string_view::npos) {
    throw RowError{"quoted cells are not supported; texts may not hold '\"' or ','"};
  }
  std::vector<std::string_view> cells;
  size_t start = 0;
  while (true) {
    size_t comma = line.find(',', start);
    cells.push_back(line.substr(start, comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  if (cells.size() != std::size(kColumns)) {
    throw RowError{"expected 5 cells (" + std::string(kHeader) + "), found " +
                   std::to_string(cells.size())};
  }
  return cells;
}

// Appends one record; an empty `text` adds nothing unless `always` (NAME).
void AddRecord(FileImage& file, uint16_t key, const std::string& text, std::string_view column,
               bool always) {
  if (!always && (text.empty() || file.present.count({key, text}) != 0)) return;
  if (file.records == tables::kTableRoom) {
    throw RowError{std::string(file.table->file_name) + " would get more than " +
                   std::to_string(tables::kTableRoom) + " records"};
  }
  size_t offset = file.bytes.size();
  file.bytes.resize(offset + file.table->record_size());
  if (!tables::EncodeRecord(file.bytes.data() + offset, file.table->capacity, key, text)) {
    file.bytes.resize(offset);
    throw RowError{std::string(column) + ": longer than " + std::to_string(file.table->capacity) +
                   " characters"};
  }
  file.present.insert({key, text});
  ++file.records;
}

// Adds one data row to the four files.
void AddRow(std::string_view line, FileImage& kennung, FileImage& name, FileImage& brs,
            FileImage& valoren) {
  std::vector<std::string_view> cells = SplitCells(line);
  uint16_t key = ParseKey(cells[0]);
  std::string texts[5];
  for (size_t i = 1; i < cells.size(); ++i) texts[i] = ToCp437(cells[i], kColumns[i]);
  if (texts[2].empty()) throw RowError{"name: a title needs a name"};
  AddRecord(name, key, texts[2], kColumns[2], true);
  AddRecord(kennung, key, texts[1], kColumns[1], false);
  AddRecord(valoren, key, texts[3], kColumns[3], false);
  AddRecord(brs, key, texts[4], kColumns[4], false);
}

bool ReadWholeFile(const std::filesystem::path& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool WriteWholeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_examples <titles.csv> <output folder>\n";
    return 2;
  }
  const std::filesystem::path csv_path = argv[1];
  const std::filesystem::path out_dir = argv[2];

  std::string csv;
  if (!ReadWholeFile(csv_path, csv)) {
    std::cerr << csv_path.string() << ": cannot read\n";
    return 1;
  }
  std::string_view rest = csv;
  if (rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);

  FileImage kennung{&tables::kKennungSpec, {}, {}, 0};
  FileImage name{&tables::kNameSpec, {}, {}, 0};
  FileImage brs{&tables::kBrsSpec, {}, {}, 0};
  FileImage valoren{&tables::kValorenSpec, {}, {}, 0};

  size_t line_number = 0;
  while (!rest.empty()) {
    ++line_number;
    size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    try {
      if (line_number == 1) {
        if (line != kHeader) throw RowError{"the header must be \"" + std::string(kHeader) + "\""};
        continue;
      }
      if (line.empty()) throw RowError{"empty line"};
      AddRow(line, kennung, name, brs, valoren);
    } catch (const RowError& error) {
      std::cerr << csv_path.string() << ":" << line_number << ": " << error.message << "\n";
      return 1;
    }
  }
  if (line_number == 0) {
    std::cerr << csv_path.string() << ": empty file, the header is missing\n";
    return 1;
  }

  for (const FileImage* file : {&kennung, &name, &brs, &valoren}) {
    std::filesystem::path path = out_dir / file->table->file_name;
    if (!WriteWholeFile(path, file->bytes)) {
      std::cerr << path.string() << ": cannot write\n";
      return 1;
    }
    std::cout << path.string() << ": " << file->records << " records\n";
  }
  return 0;
}

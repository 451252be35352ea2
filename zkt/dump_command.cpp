// zkt dump: the records of one reference file as a table or as CSV, with
// marks for what titlelist would make of each.

#include <string>

#include "listing/title_list.h"
#include "runtime/cp437.h"
#include "runtime/path.h"
#include "tables/reference_tables.h"
#include "zkt/commands.h"
#include "zkt/csv.h"
#include "zkt/output.h"
#include "zkt/text_table.h"
#include "zkt/whole_file.h"

namespace zkt {
namespace {

constexpr char kHelp[] =
    R"(Usage: zkt dump [--csv | --spreadsheet] [--table NAME | --capacity C] FILE

Shows the records of a reference file, one row each: record number, key,
length byte and text (code page 437 shown in the terminal's character set,
control bytes as their PC glyphs), and marks for what titlelist makes of the
record:
  too-long    the length byte is above the table's text capacity; a printed
              line runs on into the key and the records that follow
  not-loaded  titlelist never reads the record: it lies, wholly or partly, in
              the bytes after the file's last whole 128-byte block, or past
              the end of the table
  past-1360   titlelist looks at records 1 to 1360 only
The table is known from the file name in any case (KENNUNG.ZKT, NAME.ZKT,
BRS.ZKT, VALOREN.ZKT); give --table or --capacity for other names.

Options:
  --csv          comma-separated values with the header line
                 record,key,length,text,marks; texts in UTF-8 with control
                 bytes as they are, so that zkt make reads them back
  --spreadsheet  the same as a spreadsheet in a German (or any other
                 decimal-comma) locale opens it with its umlauts right: a
                 byte-order mark first, which tells it the text is UTF-8,
                 semicolons between the fields and CR LF line ends; zkt make
                 reads it back as well
  --table NAME   read the file as the table NAME (KENNUNG, NAME, BRS, VALOREN)
  --capacity C   read the file as records with texts of up to C characters
  -h, --help     show this help
)";

// What titlelist makes of a record, as marks: too long, not loaded, past 1360.
constexpr int kMarks = 3;
constexpr const char* kMarkWords[kMarks] = {"too-long", "not-loaded", "past-1360"};
constexpr const char* kMarkLegend[kMarks] = {
    "too-long    the length byte is above the capacity; a printed line runs on",
    "not-loaded  titlelist never reads this record",
    "past-1360   titlelist looks at records 1 to 1360 only"};

struct Row {
  size_t number;
  uint16_t key;
  uint8_t length;
  std::string text_cp437;  // at most the capacity's worth of the text
  bool marks[kMarks];
};

// The file's bytes as titlelist sees them.
struct DumpedFile {
  size_t size;          // bytes
  size_t records;       // whole records
  size_t loaded_bytes;  // what titlelist reads: whole blocks that fit in the table
  std::vector<Row> rows;
};

DumpedFile ReadRecords(const std::string& bytes, const tables::TableSpec& layout) {
  const size_t record_size = layout.record_size();
  DumpedFile file{bytes.size(),
                  bytes.size() / record_size,
                  tables::LoadedBlocks(bytes.size() / tables::kBlockSize, layout.table_size()) *
                      tables::kBlockSize,
                  {}};
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  for (size_t n = 1; n <= file.records; ++n) {
    const uint8_t* record = tables::RecordAt(data, record_size, n);
    Row row{n, tables::RecordKey(record, layout.capacity), tables::TextLength(record), {}, {}};
    row.text_cp437.assign(reinterpret_cast<const char*>(record + 1),
                          std::min<size_t>(row.length, layout.capacity));
    row.marks[0] = row.length > layout.capacity;
    row.marks[1] = n * record_size > file.loaded_bytes;
    row.marks[2] = n > listing::kScanLimit;
    file.rows.push_back(std::move(row));
  }
  return file;
}

std::string MarkWords(const Row& row) {
  std::string words;
  for (int m = 0; m < kMarks; ++m) {
    if (!row.marks[m]) continue;
    if (!words.empty()) words += ' ';
    words += kMarkWords[m];
  }
  return words;
}

// How the CSV is written: for programs, or for a spreadsheet.
struct CsvForm {
  std::string_view start;  // before the first line
  char separator;
  std::string_view line_end;
};
constexpr CsvForm kPlainCsv{"", ',', "\n"};
// A spreadsheet takes CSV without a byte-order mark for the code page of
// the locale, and splits it at the locale's list separator, which is a
// semicolon where the decimal separator is a comma.
constexpr CsvForm kSpreadsheetCsv{"\xEF\xBB\xBF", ';', "\r\n"};

// Data for zkt make and other programs: UTF-8 whatever the terminal.
void SayCsv(Output& out, const DumpedFile& file, const CsvForm& form) {
  const std::string s(1, form.separator);
  SayBytes(out, std::string(form.start) + "record" + s + "key" + s + "length" + s + "text" + s +
                    "marks" + std::string(form.line_end));
  for (const Row& row : file.rows) {
    SayBytes(out, std::to_string(row.number) + s + std::to_string(row.key) + s +
                      std::to_string(row.length) + s +
                      CsvField(runtime::Cp437ToUtf8(row.text_cp437), form.separator) + s +
                      MarkWords(row) + std::string(form.line_end));
  }
}

// The file's layout and size, and what titlelist reads of it.
void SayHeading(Output& out, const std::string& path, const tables::TableSpec& layout,
                const DumpedFile& file) {
  const size_t record_size = layout.record_size();
  const std::string name(runtime::BaseName(path));
  Say(out, name + ": " + (*layout.name == '\0' ? "" : "table " + std::string(layout.name) + ", ") +
               "texts of up to " + Plural(layout.capacity, "character") + ", " +
               std::to_string(record_size) + " bytes a record\n");
  std::string size_line = Plural(file.size, "byte") + ": " + Plural(file.records, "record");
  if (size_t rest = file.size - file.records * record_size; rest != 0) {
    size_line += " and " + Plural(rest, "byte") + " that make no whole record";
  }
  Say(out, size_line + "\n");
  if (file.loaded_bytes == 0) {
    Say(out, "titlelist reads nothing of it: it holds no whole block of 128 bytes\n");
    return;
  }
  size_t loaded_records = file.loaded_bytes / record_size;
  Say(out, "titlelist reads " + Plural(file.loaded_bytes / tables::kBlockSize, "block") + " (" +
               Plural(file.loaded_bytes, "byte") + "): " +
               (loaded_records == 0 ? std::string("no whole record")
                                    : "records 1 to " + std::to_string(loaded_records)) +
               (file.size > file.loaded_bytes
                    ? "; " + Plural(file.size - file.loaded_bytes, "byte") + " never read"
                    : std::string()) +
               "\n");
}

// One row a record, then the meaning of the marks that were given.
void SayRows(Output& out, const tables::TableSpec& layout, const DumpedFile& file) {
  const size_t number_width = std::max<size_t>(6, std::to_string(file.records).size());
  const size_t text_width = std::max<size_t>(4, layout.capacity);
  auto line = [&](const std::string& number, const std::string& key, const std::string& length,
                  const std::string& text, const std::string& marks) {
    std::string row =
        PadLeft(number, number_width) + "  " + PadLeft(key, 5) + "  " + PadLeft(length, 6) + "  ";
    row += marks.empty() ? text : PadRight(text, text_width) + "  " + marks;
    while (!row.empty() && row.back() == ' ') row.pop_back();
    Say(out, row + "\n");
  };
  Say(out, "\n");
  line("record", "key", "length", "text", "marks");
  bool any_mark[kMarks] = {};
  for (const Row& row : file.rows) {
    line(std::to_string(row.number), std::to_string(row.key), std::to_string(row.length),
         runtime::Cp437GlyphsToUtf8(row.text_cp437), MarkWords(row));
    for (int m = 0; m < kMarks; ++m) any_mark[m] = any_mark[m] || row.marks[m];
  }
  bool legend_head = false;
  for (int m = 0; m < kMarks; ++m) {
    if (!any_mark[m]) continue;
    if (!legend_head) Say(out, "\n");
    legend_head = true;
    Say(out, std::string(kMarkLegend[m]) + "\n");
  }
}

}  // namespace

int RunDump(const Args& args, Output& out) {
  CommandLine command = ParseCommandLine(args, {"--csv", "--spreadsheet"},
                                         {"--table", "--capacity"}, 1, "give one file only");
  if (command.help) {
    Say(out, kHelp);
    return kExitOk;
  }
  const std::string path = command.operands.empty() ? "" : command.operands[0];
  if (path.empty()) throw UsageError("give the file to show");
  const tables::TableSpec layout =
      ChooseLayout(command.value({"--table"}), command.value({"--capacity"}), path);
  // A file past the end of a full table holds records titlelist never
  // reads; some of them show a table that overflowed, but a file many times
  // larger is no reference file of this layout, and is not shown.
  const InputRules rules{
      2 * layout.table_size(),
      "more than twice a full table (" + std::to_string(tables::kTableRoom) + " records, " +
          Plural(layout.table_size(), "byte") +
          "), and titlelist never reads past a table's end: it is no reference file of this "
          "layout",
      "titlelist reads reference files only when they are files"};
  const DumpedFile file = ReadRecords(ReadInputFile(path, rules), layout);
  if (command.has("--csv") || command.has("--spreadsheet")) {
    SayCsv(out, file, command.has("--spreadsheet") ? kSpreadsheetCsv : kPlainCsv);
    return kExitOk;
  }
  SayHeading(out, path, layout, file);
  if (!file.rows.empty()) SayRows(out, layout, file);
  return kExitOk;
}

}  // namespace zkt

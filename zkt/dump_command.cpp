// zkt dump: the records of one reference file as a table or as CSV, with
// marks for what titlelist would make of each.

#include <cstdio>
#include <string>

#include "listing/title_list.h"
#include "runtime/cp437.h"
#include "tables/reference_record.h"
#include "tables/table_files.h"
#include "zkt/commands.h"
#include "zkt/csv.h"
#include "zkt/text_table.h"

namespace zkt {
namespace {

constexpr char kHelp[] = R"(Usage: zkt dump [--csv] [--table NAME | --capacity C] FILE

Shows the records of a reference file, one row each: record number, key,
length byte and text (code page 437 shown as UTF-8, control bytes as their
PC glyphs), and marks for what titlelist makes of the record:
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
  --table NAME   read the file as the table NAME (KENNUNG, NAME, BRS, VALOREN)
  --capacity C   read the file as records with texts of up to C characters
  -h, --help     show this help
)";

struct Row {
  size_t number;
  uint16_t key;
  uint8_t length;
  std::string text_cp437;  // at most the capacity's worth of the text
  std::string marks;
};

std::string Plural(size_t n, const char* word) {
  return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

void Write(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

}  // namespace

int RunDump(const Args& args) {
  CommandLine command =
      ParseCommandLine(args, {"--csv"}, {"--table", "--capacity"}, 1, "give one file only");
  if (command.help) {
    std::fputs(kHelp, stdout);
    return kExitOk;
  }
  const bool csv = command.has("--csv");
  const std::string table_option = command.value({"--table"});
  const std::string capacity_option = command.value({"--capacity"});
  const std::string path = command.operands.empty() ? "" : command.operands[0];
  if (path.empty()) throw UsageError("give the file to show");
  TableLayout layout = ChooseLayout(table_option, capacity_option, path);
  std::string bytes = ReadWholeFile(path);

  const size_t record_size = layout.record_size();
  const size_t records = bytes.size() / record_size;
  const size_t loaded_bytes =
      tables::LoadedBlocks(bytes.size() / tables::kBlockSize, layout.table_size()) *
      tables::kBlockSize;
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());

  std::vector<Row> rows;
  bool any_mark[3] = {};
  for (size_t n = 1; n <= records; ++n) {
    const uint8_t* record = tables::RecordAt(data, record_size, n);
    Row row{n, tables::RecordKey(record, layout.capacity), tables::TextLength(record), {}, {}};
    size_t shown = std::min<size_t>(row.length, layout.capacity);
    row.text_cp437.assign(reinterpret_cast<const char*>(record + 1), shown);
    const bool marks[3] = {row.length > layout.capacity, n * record_size > loaded_bytes,
                           n > listing::kScanLimit};
    const char* words[3] = {"too-long", "not-loaded", "past-1360"};
    for (int m = 0; m < 3; ++m) {
      if (!marks[m]) continue;
      any_mark[m] = true;
      if (!row.marks.empty()) row.marks += ' ';
      row.marks += words[m];
    }
    rows.push_back(std::move(row));
  }

  if (csv) {
    Write("record,key,length,text,marks\n");
    for (const Row& row : rows) {
      Write(std::to_string(row.number) + "," + std::to_string(row.key) + "," +
            std::to_string(row.length) + "," + CsvField(runtime::Cp437ToUtf8(row.text_cp437)) +
            "," + row.marks + "\n");
    }
    return kExitOk;
  }

  std::string name = path.substr(path.rfind('/') + 1);
  Write(name + ": " + (layout.name.empty() ? "" : "table " + layout.name + ", ") +
        "texts of up to " + Plural(layout.capacity, "character") + ", " +
        std::to_string(record_size) + " bytes a record\n");
  std::string size_line = Plural(bytes.size(), "byte") + ": " + Plural(records, "record");
  if (size_t rest = bytes.size() - records * record_size; rest != 0) {
    size_line += " and " + Plural(rest, "byte") + " that make no whole record";
  }
  Write(size_line + "\n");
  if (loaded_bytes == 0) {
    Write("titlelist reads nothing of it: it holds no whole block of 128 bytes\n");
  } else {
    size_t loaded_records = loaded_bytes / record_size;
    Write("titlelist reads " + Plural(loaded_bytes / tables::kBlockSize, "block") + " (" +
          Plural(loaded_bytes, "byte") + "): " +
          (loaded_records == 0 ? std::string("no whole record")
                               : "records 1 to " + std::to_string(loaded_records)) +
          (bytes.size() > loaded_bytes
               ? "; " + Plural(bytes.size() - loaded_bytes, "byte") + " never read"
               : std::string()) +
          "\n");
  }
  if (rows.empty()) return kExitOk;

  const size_t number_width = std::max<size_t>(6, std::to_string(records).size());
  const size_t text_width = std::max<size_t>(4, layout.capacity);
  auto line = [&](const std::string& number, const std::string& key, const std::string& length,
                  const std::string& text, const std::string& marks) {
    std::string out =
        PadLeft(number, number_width) + "  " + PadLeft(key, 5) + "  " + PadLeft(length, 6) + "  ";
    out += marks.empty() ? text : PadRight(text, text_width) + "  " + marks;
    while (!out.empty() && out.back() == ' ') out.pop_back();
    Write(out + "\n");
  };
  Write("\n");
  line("record", "key", "length", "text", "marks");
  for (const Row& row : rows) {
    line(std::to_string(row.number), std::to_string(row.key), std::to_string(row.length),
         runtime::Cp437GlyphsToUtf8(row.text_cp437), row.marks);
  }
  const char* legend[3] = {
      "too-long    the length byte is above the capacity; a printed line runs on",
      "not-loaded  titlelist never reads this record",
      "past-1360   titlelist looks at records 1 to 1360 only"};
  bool legend_head = false;
  for (int m = 0; m < 3; ++m) {
    if (!any_mark[m]) continue;
    if (!legend_head) Write("\n");
    legend_head = true;
    Write(std::string(legend[m]) + "\n");
  }
  return kExitOk;
}

}  // namespace zkt

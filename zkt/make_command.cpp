// zkt make: builds a reference file from CSV on the standard input, checked
// line by line, written to a temporary file and renamed into place so that a
// failed build never leaves a half-written file.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "listing/title_list.h"
#include "runtime/cp437.h"
#include "tables/reference_tables.h"
#include "zkt/commands.h"
#include "zkt/csv.h"
#include "zkt/encoding.h"
#include "zkt/output.h"
#include "zkt/text_table.h"
#include "zkt/whole_file.h"

namespace zkt {
namespace {

constexpr char kHelp[] = R"(Usage: zkt make [--table NAME | --capacity C] [--pad] [--encoding E] OUT

Builds the reference file OUT from comma-separated values on the standard
input, one record per line in order: the key (a whole number from 0 to
65535) and the text (stored in code page 437). Texts with the separator, a
quote or a line end go in double quotes, a quote inside written twice. A
first line that names the columns "key" and "text" (among others, which are
then ignored, as in the output of zkt dump --csv) is a header; without it
every line has exactly the two fields key,text. Empty lines are skipped.

It reads CSV as spreadsheets save it: the fields separated by commas or by
semicolons (as in German and other locales that write decimal commas),
whichever comes first on the first line; lines ending in LF or CR LF; a
byte-order mark at the start is skipped. The text is UTF-8, or
Windows-1252 with --encoding cp1252 (as spreadsheets on Windows save "CSV"
that is not "CSV UTF-8"); a line that is not UTF-8 without it is named,
with that option.

The table is known from OUT's name in any case (KENNUNG.ZKT, NAME.ZKT,
BRS.ZKT, VALOREN.ZKT); give --table or --capacity for other names. Nothing
is written when any line is wrong: a key outside 0..65535, a text longer
than the capacity, a character code page 437 lacks, or more than 1500
records; every such line is named on the standard error. A file that OUT
replaces keeps its permissions; anything but a file there is refused.

titlelist reads whole blocks of 128 bytes only, so the last records of a
file whose size is no multiple of 128 are never read; zkt make says so.
titlelist looks at records 1 to 1360 of every table; those that the file
does not give it read as key 0 with an empty text and can print as numbered
lines of empty texts, so zkt make warns when it gives fewer.

Options:
  --table NAME   build the table NAME (KENNUNG, NAME, BRS, VALOREN)
  --capacity C   build records with texts of up to C characters
  --pad          add zero bytes up to the next whole block, so that every
                 record is read; titlelist reads them as it reads the unused
                 rest of a table: key 0 and an empty text
  --encoding E   the input's encoding: utf-8 (the default) or cp1252
                 (Windows-1252)
  -h, --help     show this help
)";

// A line of zkt dump --csv takes less than 1 KiB even for texts of 255
// characters, so the 1500 records that a table holds take far less than
// this, with other columns of a spreadsheet too.
constexpr size_t kLargestCsv = 4 << 20;

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string Trim(const std::string& text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Where the key and the text stand in each line, and how many fields a line
// has.
struct Columns {
  size_t key = 0, text = 1, width = 2;
  bool header = false;  // the first line named them
};

// A header names the key and text columns.
Columns FindColumns(const std::vector<CsvRecord>& records) {
  Columns columns;
  if (records.empty()) return columns;
  const std::vector<std::string>& head = records[0].fields;
  size_t key = head.size(), text = head.size();
  for (size_t c = 0; c < head.size(); ++c) {
    std::string name = Lower(Trim(head[c]));
    if (name == "key" && key == head.size()) key = c;
    if (name == "text" && text == head.size()) text = c;
  }
  if (key < head.size() && text < head.size()) columns = {key, text, head.size(), true};
  return columns;
}

// The file's bytes, a record for each line, or in `errors` the lines that
// cannot be records.
std::string EncodeRecords(const std::vector<CsvRecord>& records, const Columns& columns,
                          const tables::TableSpec& layout, std::vector<std::string>& errors) {
  const std::string table_name = *layout.name == '\0' ? "the table" : layout.name;
  std::string file;
  size_t count = 0;
  for (size_t r = columns.header ? 1 : 0; r < records.size(); ++r) {
    const CsvRecord& record = records[r];
    auto fail = [&](const std::string& message) {
      errors.push_back("line " + std::to_string(record.line) + ": " + message);
    };
    if (++count > tables::kTableRoom) {
      fail("more than " + std::to_string(tables::kTableRoom) + " records; " + table_name +
           " holds " + std::to_string(tables::kTableRoom));
      break;
    }
    if (record.fields.size() != columns.width) {
      fail(std::to_string(record.fields.size()) + " fields; each line needs " +
           std::to_string(columns.width) + (columns.header ? " as in the header" : " (key,text)"));
      continue;
    }
    std::string key_text = Trim(record.fields[columns.key]);
    std::optional<unsigned long> key = ParseNumber(key_text, 65535);
    if (!key) fail("the key \"" + key_text + "\" is not a whole number from 0 to 65535");
    std::string text, problem;
    if (!runtime::Utf8ToCp437(record.fields[columns.text], text, problem)) {
      fail(problem);
    } else if (text.size() > layout.capacity) {
      fail("the text has " + std::to_string(text.size()) + " characters; " + table_name +
           " holds at most " + std::to_string(layout.capacity));
    }
    if (!errors.empty()) continue;
    std::string bytes(layout.record_size(), '\0');
    tables::EncodeRecord(reinterpret_cast<uint8_t*>(bytes.data()), layout.capacity,
                         static_cast<uint16_t>(*key), text);
    file += bytes;
  }
  return file;
}

// The line (from 1) in which byte `at` of `text` stands.
size_t LineOf(std::string_view text, size_t at) {
  return 1 + static_cast<size_t>(std::count(text.begin(), text.begin() + at, '\n'));
}

// The lines in error, then `note` unless it is empty.
void SayErrors(Output& out, const std::vector<std::string>& errors, const std::string& note,
               const std::string& path) {
  // The first lines in error are enough to go on with.
  constexpr size_t kShown = 20;
  for (size_t e = 0; e < errors.size() && e < kShown; ++e) {
    Tell(out, "zkt make: " + errors[e] + "\n");
  }
  if (errors.size() > kShown) {
    TellBytes(out,
              "zkt make: and " + std::to_string(errors.size() - kShown) + " more lines in error\n");
  }
  if (!note.empty()) Tell(out, "zkt make: " + note + "\n");
  TellBytes(out, "zkt make: " + path + " not written\n");
}

// The records of a file of `file_size` bytes that titlelist reads.
size_t LoadedRecords(const tables::TableSpec& layout, size_t records_written, size_t file_size) {
  return std::min(records_written,
                  tables::LoadedBlocks(file_size / tables::kBlockSize, layout.table_size()) *
                      tables::kBlockSize / layout.record_size());
}

// What was written, and which of its records titlelist would not read.
std::string WrittenReport(const std::string& path, const tables::TableSpec& layout,
                          size_t records_written, size_t file_size, bool pad) {
  const size_t loaded_records = LoadedRecords(layout, records_written, file_size);
  std::string report = path + ": " + std::to_string(records_written) + " records, " +
                       std::to_string(file_size) + " bytes\n";
  if (loaded_records == 0 && records_written > 0) {
    report += std::string(
                  "note: titlelist reads none of the records: the file holds no whole block of "
                  "128 bytes") +
              (pad ? "" : " (--pad makes them count)") + "\n";
  } else if (loaded_records < records_written) {
    std::string lost = loaded_records + 1 == records_written
                           ? "record " + std::to_string(records_written) + " lies"
                           : "records " + std::to_string(loaded_records + 1) + " to " +
                                 std::to_string(records_written) + " lie";
    report += "note: titlelist reads records 1 to " + std::to_string(loaded_records) + " only; " +
              lost + " after the last whole block of 128 bytes" +
              (pad ? " that fits in the table" : " (--pad makes them count)") + "\n";
  }
  if (records_written > listing::kScanLimit) {
    report +=
        "note: titlelist looks at records 1 to " + std::to_string(listing::kScanLimit) + " only\n";
  }
  return report;
}

// The records titlelist looks at that the file does not give it are zero in
// its table: key 0 and an empty text, which print as numbered lines of empty
// texts wherever keys 0 meet. Takes no memory.
void WarnIfShort(Output& out, size_t loaded_records) {
  if (loaded_records >= listing::kScanLimit) return;
  char line[256];
  std::snprintf(line, sizeof line,
                "zkt make: warning: the file gives titlelist %zu of the %u records it looks at; "
                "records %zu to %u read as key 0 with an empty text and can print as numbered "
                "lines of empty texts (zkt check counts them)\n",
                loaded_records, static_cast<unsigned>(listing::kScanLimit), loaded_records + 1,
                static_cast<unsigned>(listing::kScanLimit));
  TellBytes(out, line);
}

}  // namespace

int RunMake(const Args& args, Output& out) {
  CommandLine line = ParseCommandLine(args, {"--pad"}, {"--table", "--capacity", "--encoding"}, 1,
                                      "give one output file only");
  if (line.help) {
    Say(out, kHelp);
    return kExitOk;
  }
  const bool pad = line.has("--pad");
  const std::string path = line.operands.empty() ? "" : line.operands[0];
  if (path.empty()) throw UsageError("give the file to write");
  const tables::TableSpec layout =
      ChooseLayout(line.value({"--table"}), line.value({"--capacity"}), path);
  const std::string encoding_name = line.value({"--encoding"});
  const Encoding encoding = encoding_name.empty() ? Encoding::kUtf8 : EncodingByName(encoding_name);

  const InputRules rules{kLargestCsv,
                         "far more than CSV of the " + std::to_string(tables::kTableRoom) +
                             " records that a table holds; " + path + " not written",
                         ""};
  std::string input = ReadInputStream(runtime::StandardInput(), "the standard input", rules);
  if (encoding == Encoding::kCp1252) input = Cp1252ToUtf8(input);
  if (input.starts_with("\xEF\xBB\xBF")) input.erase(0, 3);  // a byte order mark
  // The header, the records a table holds and one more, which is refused.
  const std::vector<CsvRecord> records =
      ParseCsv(input, tables::kTableRoom + 2, FindSeparator(input));
  std::vector<std::string> errors;
  std::string file = EncodeRecords(records, FindColumns(records), layout, errors);
  if (!errors.empty()) {
    // Text that is no UTF-8 is most likely a spreadsheet's Windows-1252.
    std::string note;
    if (const size_t at = FirstNonUtf8(input); at != std::string::npos) {
      note = "line " + std::to_string(LineOf(input, at)) +
             " is the first that is not UTF-8: give --encoding cp1252 for CSV that a "
             "spreadsheet saved in Windows-1252";
    }
    SayErrors(out, errors, note, path);
    return kExitBadData;
  }

  const size_t records_written = file.size() / layout.record_size();
  if (pad && file.size() % tables::kBlockSize != 0) {
    file.append(tables::kBlockSize - file.size() % tables::kBlockSize, '\0');
  }
  // Said once the file is in place, which takes no more memory.
  const std::string report = WrittenReport(path, layout, records_written, file.size(), pad);
  WriteFileAtomically(path, file);
  Say(out, report);
  WarnIfShort(out, LoadedRecords(layout, records_written, file.size()));
  return kExitOk;
}

}  // namespace zkt

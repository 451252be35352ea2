// zkt check: what titlelist would do in a folder, in plain words: each
// reference file and what its load would take from it, the printer and
// whether titlelist can open it, how many titles would be printed and how
// many of those lines take records no file supplies, and for every title
// that gets no line which lookup table lacks its key.

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "listing/title_list.h"
#include "runtime/cp437.h"
#include "runtime/error_status.h"
#include "runtime/path.h"
#include "runtime/port.h"
#include "runtime/printer.h"
#include "zkt/commands.h"
#include "zkt/output.h"
#include "zkt/table_load.h"
#include "zkt/text_table.h"
#include "zkt/whole_file.h"

namespace zkt {
namespace {

constexpr char kHelp[] = R"(Usage: zkt check [DIR]

Tells what titlelist would do in DIR (the current folder if none is given):
for each of KENNUNG.ZKT, NAME.ZKT, BRS.ZKT and VALOREN.ZKT whether it is
found (in any case) or why not (missing, not readable, not a regular file),
its size, the blocks and whole records its load would take and the bytes it
would ignore; what the printer LPT1 is and whether titlelist can open it,
by titlelist's own rules (a named pipe only if a program reads it when
titlelist starts); how many of the 1360 titles would be printed, how many of
those lines would take records that no file supplies (they read as key 0
with an empty text), and for each title without a line which lookup table
lacks its key (titles one after the other that lack the same tables as one
range); and the length bytes above their table's capacity. Nothing is
changed: LPT1 is neither opened nor created.

Exit status: 0 when a run would print every one of the 1360 titles, all
from records the files supply, and LPT1 can be opened; 1 otherwise; 2 on a
bad command line.

Options:
  -h, --help   show this help
)";

using tables::kLoadOrder;
using tables::kTableCount;

// Why the file of a failed load could not be used, in words.
std::string WhyNotLoaded(const tables::TableSpec& spec, const FileLoad& load) {
  if (load.open_error == 0) {
    return "could not be read (" +
           std::string(load.error == runtime::kErrorShortRead
                           ? "it ended early"
                           : runtime::ErrorDescription(load.error)) +
           ")";
  }
  if (load.entry.empty()) return "missing: no file of that name in any case";
  std::string as = load.entry == spec.file_name ? "" : " (as " + load.entry + ")";
  runtime::FileKind kind;
  if (runtime::FindKind(load.entry.c_str(), kind) != 0) {
    return "not usable" + as + ": a link to something that is not there";
  }
  if (kind != runtime::FileKind::kFile) {
    return "not a regular file" + as + ": it is " + runtime::KindInWords(kind);
  }
  if (load.open_error == EACCES) return "not readable" + as + ": permission denied";
  return "cannot be opened" + as + ": " + runtime::ErrorDescription(load.open_error);
}

std::string DescribeLoad(const tables::TableSpec& spec, const FileLoad& load) {
  std::string text;
  if (load.entry != spec.file_name) text += "found as " + load.entry + ", ";
  text += Plural(load.file_size, "byte") + ", " + Plural(load.loaded_blocks, "block") + " read: ";
  size_t loaded = load.loaded_blocks * tables::kBlockSize;
  size_t records = loaded / spec.record_size();
  size_t scanned = std::min<size_t>(records, listing::kScanLimit);
  text += records == 0 ? std::string("no whole record") : "records 1 to " + std::to_string(records);
  if (load.file_size > loaded) text += "; " + Plural(load.file_size - loaded, "byte") + " ignored";
  if (scanned < listing::kScanLimit) {
    text += "\n" + std::string(15, ' ') + "records " + std::to_string(scanned + 1) +
            " to 1360 are not in the file and read as key 0 with an empty text";
  }
  return text;
}

// One line for each file: what its load takes from it, or why it fails.
// Returns the names of the files that fail.
std::vector<std::string> SayFiles(Output& out, const TableFiles& files) {
  std::vector<std::string> failed;
  for (size_t i = 0; i < kTableCount; ++i) {
    const tables::TableSpec& spec = *kLoadOrder[i];
    const FileLoad& load = files.loads[i];
    if (load.error != 0) failed.push_back(spec.file_name);
    Say(out, PadRight(spec.file_name, 13) +
                 (load.error == 0 ? DescribeLoad(spec, load) : WhyNotLoaded(spec, load)) + "\n");
  }
  return failed;
}

// The same for a system where LPT1 is the printer device in every folder
// (Windows): a port, or a printer mapped onto it, and never a file that
// titlelist creates.
std::string DescribePrinterDevice(const runtime::PrinterForecast& f, const std::string& cannot,
                                  const std::string& why) {
  const std::string device = "the system's printer device";
  if (f.outcome == runtime::PrinterOutcome::kRefused) {
    if (f.error == ENOENT) {
      return device +
             ", with no printer port and no printer mapped onto it (net use LPT1: "
             "\\\\server\\queue maps a shared printer onto it)" +
             cannot;
    }
    return device + why + cannot;
  }
  if (f.target == runtime::FileKind::kFile) {
    return device + ", mapped onto a file of " +
           Plural(static_cast<size_t>(f.target_size), "byte") + ": the list is added at its end";
  }
  return device + ": the list is written to it; whether it arrives is up to the printer";
}

// What LPT1 is and what titlelist's open of it comes to, in words. The
// decision is titlelist's own (nothing is opened or created here); only
// where it rests on the moment titlelist starts does the text say on what.
std::string DescribePrinter(const runtime::PrinterForecast& f) {
  using runtime::FileKind;
  using runtime::KindInWords;
  using runtime::PrinterOutcome;
  const std::string cannot = ": the printer cannot be opened";
  const std::string why =
      f.error != 0 ? std::string(" (") + runtime::ErrorDescription(f.error) + ")" : "";
  if (f.device) return DescribePrinterDevice(f, cannot, why);
  if (f.entry == FileKind::kNone) {
    if (f.outcome == PrinterOutcome::kCreated) {
      return "not there yet: titlelist creates it as a file and prints into it";
    }
    return "not there, and it cannot be created" + why + cannot;
  }
  if (f.distrust == runtime::Distrust::kForeignEntry) {
    return KindInWords(f.entry) +
           std::string(" owned by someone else in a sticky folder that anyone may write to") +
           cannot;
  }
  std::string link;
  if (f.entry == FileKind::kLink) {
    link = "a link to " + std::string(f.link) + ", ";
    if (f.distrust == runtime::Distrust::kForeignLink) {
      return link + "owned by neither you nor root in a folder that others may write to" + cannot;
    }
    if (f.target == FileKind::kNone) {
      return link + "which is not there" + why + ", and titlelist never creates it" + cannot;
    }
  }
  if (f.target == FileKind::kNone) return link + "not reachable" + why + cannot;
  switch (f.outcome) {
    case PrinterOutcome::kCreated:  // only where there is no entry
    case PrinterOutcome::kRefused:
      switch (f.target) {
        case FileKind::kFolder:
        case FileKind::kSocket:
          return link + KindInWords(f.target) + cannot;
        case FileKind::kBlockDevice:
          return link + KindInWords(f.target) + ", which titlelist never writes on" + cannot;
        default:
          break;
      }
      return link + (f.target == FileKind::kCharacterDevice ? "a device" : KindInWords(f.target)) +
             " that may not be written" + why + cannot;
    case PrinterOutcome::kOpened:
      if (f.target == FileKind::kFile) {
        return link + KindInWords(f.target) + " of " +
               Plural(static_cast<size_t>(f.target_size), "byte") +
               ": the list is added at its end";
      }
      return link + KindInWords(f.target) +
             ": the list is written to it; whether it arrives is up to the device";
    case PrinterOutcome::kIfReaderWaits:
      break;
  }
  return link + KindInWords(f.target) +
         ": the list goes to the program that reads it, if one has it open when titlelist "
         "starts; if none has, the printer cannot be opened and nothing is printed";
}

// A title without a line, or a run of titles one after the other that lack
// the same lookup tables, all from the NAME file or all past its end.
struct Skipped {
  uint16_t first, last;
  uint16_t key;
  std::string name;     // UTF-8
  std::string missing;  // the lookup tables without the key
  bool in_file;         // the NAME record came from the file
};

// What the join of all 1360 titles comes to.
struct JoinReport {
  size_t printed = 0;
  size_t skipped_titles = 0;
  std::vector<Skipped> skipped;
  std::vector<uint16_t> blank_lines;  // the titles whose lines take a blank record
  // For each table, which of records 1 to 1360 a printed line shows.
  std::vector<bool> used[kTableCount];
};

// The whole records of a table that its file supplied.
size_t RecordsLoaded(const tables::TableSpec& spec, const FileLoad& load) {
  return load.loaded_blocks * tables::kBlockSize / spec.record_size();
}

// Whether record `n` of table `i` is blank: no file supplied it whole, or it
// holds nothing but zero bytes, as the padding of zkt make --pad does. Either
// way its key reads as 0, and a line that takes it is no line of the files'
// data.
bool Blank(const TableFiles& files, size_t i, size_t n) {
  const tables::TableSpec& spec = *kLoadOrder[i];
  if (n > RecordsLoaded(spec, files.loads[i])) return true;
  const uint8_t* record = tables::RecordAt(files.tables[i].data(), spec.record_size(), n);
  return std::all_of(record, record + spec.record_size(), [](uint8_t b) { return b == 0; });
}

// Title numbers in ascending order as ranges: "4-6, 9".
std::string Ranges(const std::vector<uint16_t>& titles) {
  std::string text;
  for (size_t i = 0; i < titles.size();) {
    size_t j = i;
    while (j + 1 < titles.size() && titles[j + 1] == titles[j] + 1) ++j;
    if (!text.empty()) text += ", ";
    text += std::to_string(titles[i]);
    if (j > i) {
      text += '-';
      text += std::to_string(titles[j]);
    }
    i = j + 1;
  }
  return text;
}

// The lookup tables where the title's record is 0 (in `records`, by load
// order), each with the record past 1360 that holds `key`, if one does.
std::string MissingTables(const TableFiles& files, const uint16_t (&records)[kTableCount],
                          uint16_t key) {
  std::string missing;
  for (size_t i = 0; i < kTableCount; ++i) {
    if (records[i] != 0) continue;
    const tables::TableSpec& spec = *kLoadOrder[i];
    if (!missing.empty()) missing += ", ";
    missing += spec.name;
    size_t loaded = std::min(RecordsLoaded(spec, files.loads[i]), tables::kTableRoom);
    for (size_t n = listing::kScanLimit + 1; n <= loaded; ++n) {
      const uint8_t* record = tables::RecordAt(files.tables[i].data(), spec.record_size(), n);
      if (tables::RecordKey(record, spec.capacity) == key) {
        missing += " (only at record " + std::to_string(n) + ", past 1360)";
        break;
      }
    }
  }
  return missing;
}

JoinReport WalkTitles(TableFiles& files) {
  const tables::ReferenceTables t = files.view();
  const tables::TableSpec& names = tables::kNameSpec;
  const size_t name_records = RecordsLoaded(names, files.loads[tables::kName]);
  JoinReport report;
  for (std::vector<bool>& u : report.used) u.assign(listing::kScanLimit + 1, false);
  listing::TitleMatch matches[listing::kScanLimit];
  listing::JoinTitles(t, matches);
  for (uint16_t title = 1; title <= listing::kScanLimit; ++title) {
    const listing::TitleMatch& match = matches[title - 1];
    const uint16_t(&records)[kTableCount] = match.record;
    if (match.complete()) {
      ++report.printed;
      bool blank = false;
      for (size_t i = 0; i < kTableCount; ++i) {
        report.used[i][records[i]] = true;
        blank = blank || Blank(files, i, records[i]);
      }
      if (blank) report.blank_lines.push_back(title);
      continue;
    }
    ++report.skipped_titles;
    const uint16_t key = tables::KeyOf(t, tables::kName, title);
    const std::string_view name = tables::TextOf(t, tables::kName, title);
    Skipped s{title,
              title,
              key,
              runtime::Cp437GlyphsToUtf8(name.substr(0, std::min(name.size(), names.capacity))),
              MissingTables(files, records, key),
              title <= name_records};
    // One row for a run, so that a file that lacks every key (an empty
    // KENNUNG.ZKT) takes one row, not 1360.
    std::vector<Skipped>& skipped = report.skipped;
    if (!skipped.empty() && skipped.back().in_file == s.in_file &&
        skipped.back().last + 1 == title && skipped.back().missing == s.missing) {
      skipped.back().last = title;
    } else {
      skipped.push_back(std::move(s));
    }
  }
  return report;
}

// How many titles would be printed, and how many of those lines take blank
// records.
void SayOutcome(Output& out, const JoinReport& report, runtime::PrinterOutcome printer) {
  if (printer == runtime::PrinterOutcome::kRefused) {
    Say(out, "Nothing would be printed: the printer LPT1 cannot be opened.\nOnce it can: ");
  } else if (printer == runtime::PrinterOutcome::kIfReaderWaits) {
    Say(out, "Only if a program reads LPT1 when titlelist starts: ");
  }
  if (report.printed == listing::kScanLimit) {
    Say(out, "All 1360 titles would be printed.\n");
  } else {
    Say(out, std::to_string(report.printed) + " of the 1360 titles would be printed; " +
                 std::to_string(report.skipped_titles) +
                 (report.skipped_titles == 1 ? " gets" : " get") + " no line.\n");
  }
  const std::vector<uint16_t>& blank = report.blank_lines;
  if (!blank.empty()) {
    Say(out,
        "But " + std::to_string(blank.size()) + " of these lines (" +
            (blank.size() == 1 ? "title " : "titles ") + Ranges(blank) +
            ") take records that no file supplies whole, or that hold only zero bytes: such "
            "records read as key 0 with an empty text, or with the start of one where the last "
            "whole block of a file cuts a record.\n");
  }
}

void SaySkipped(Output& out, const std::vector<Skipped>& skipped) {
  if (skipped.empty()) return;
  Say(out, "\nTitles without a line, and the lookup tables that lack their key:\n");
  Say(out, PadLeft("title", 11) + "  " + PadLeft("key", 5) + "  " + PadRight("name", 40) +
               "  missing from\n");
  for (const Skipped& s : skipped) {
    const bool one = s.first == s.last;
    std::string titles =
        one ? std::to_string(s.first) : std::to_string(s.first) + "-" + std::to_string(s.last);
    // Past the end of the file every title reads as key 0; in the file a run
    // has a key and a name for each title, too many to show.
    std::string key = one || !s.in_file ? std::to_string(s.key) : "";
    std::string name = !s.in_file ? "(not in the file)" : one ? s.name : "";
    if (s.in_file && !one) name.append("(").append(Plural(s.last - s.first + 1, "title")) += ')';
    Say(out, PadLeft(titles, 11) + "  " + PadLeft(key, 5) + "  " + PadRight(name, 40) + "  " +
                 s.missing + "\n");
  }
}

// The records among the first 1360 whose length byte is above their table's
// capacity, and whether a printed line shows them: for each table, the
// records shown and those not, as ranges.
void SayLongTexts(Output& out, TableFiles& files, const JoinReport& report) {
  std::string long_texts;
  for (size_t i = 0; i < kTableCount; ++i) {
    const tables::TableSpec& spec = *kLoadOrder[i];
    for (bool shown : {true, false}) {
      std::vector<uint16_t> records;
      uint8_t shortest = 255, longest = 0;
      for (uint16_t n = 1; n <= listing::kScanLimit; ++n) {
        const uint8_t* record = tables::RecordAt(files.tables[i].data(), spec.record_size(), n);
        const uint8_t length = tables::TextLength(record);
        if (length <= spec.capacity || report.used[i][n] != shown) continue;
        records.push_back(n);
        shortest = std::min(shortest, length);
        longest = std::max(longest, length);
      }
      if (records.empty()) continue;
      const bool one = records.size() == 1;
      long_texts +=
          "  " + std::string(spec.name) + (one ? " record " : " records ") + Ranges(records) +
          (one ? std::string() : " (" + std::to_string(records.size()) + " records)") +
          (shortest == longest
               ? ": length " + std::to_string(longest)
               : ": lengths " + std::to_string(shortest) + " to " + std::to_string(longest)) +
          ", capacity " + std::to_string(spec.capacity) +
          (shown ? "; a printed line runs on past the text\n"
                 : "; not shown in any printed line\n");
    }
  }
  if (!long_texts.empty()) Say(out, "\nLength bytes above capacity:\n" + long_texts);
}

}  // namespace

int RunCheck(const Args& args, Output& out) {
  const CommandLine line = ParseCommandLine(args, {}, {}, 1, "give one folder only");
  if (line.help) {
    Say(out, kHelp);
    return kExitOk;
  }
  std::string dir;
  TableFiles files;
  EnterFolderAndLoad(line, dir, files);
  char cwd[runtime::kFileNameSize];
  Say(out, "Folder " + std::string(runtime::CurrentFolder(cwd) == 0 ? cwd : dir) + "\n\n");

  const std::vector<std::string> failed = SayFiles(out, files);
  const runtime::PrinterForecast printer = runtime::ForecastPrinter(runtime::kPrinterName);
  Say(out, PadRight(runtime::kPrinterName, 13) + DescribePrinter(printer) + "\n\n");
  if (!failed.empty()) {
    std::string names;
    for (size_t i = 0; i < failed.size(); ++i) {
      names += (i == 0 ? "" : i + 1 == failed.size() ? " and " : ", ") + failed[i];
    }
    Say(out, "Nothing would be printed: " + names +
                 " cannot be loaded, and once a load fails titlelist prints nothing at all.\n");
    return kExitBadData;
  }

  const JoinReport report = WalkTitles(files);
  SayOutcome(out, report, printer.outcome);
  SaySkipped(out, report.skipped);
  SayLongTexts(out, files, report);
  const bool all_well = report.printed == listing::kScanLimit && report.blank_lines.empty() &&
                        printer.outcome != runtime::PrinterOutcome::kRefused;
  return all_well ? kExitOk : kExitBadData;
}

}  // namespace zkt

// zkt list: the title list that titlelist would print in a folder, as text
// for a person on the standard output; nothing, and status 1, where
// titlelist would print nothing.
//
// Each printed line becomes one output line: the condensed-print byte at its
// start is left out, every other byte is shown as its code page 437
// character (control bytes as their PC glyphs, so none reaches the
// terminal), in the terminal's character set, and the line ends in LF
// instead of CR LF. It is a preview: the printer's own bytes are titlelist's
// to write.

#include <string>

#include "listing/title_list.h"
#include "runtime/cp437.h"
#include "runtime/printer.h"
#include "zkt/commands.h"
#include "zkt/output.h"
#include "zkt/table_load.h"
#include "zkt/text_table.h"

namespace zkt {
namespace {

constexpr char kHelp[] = R"(Usage: zkt list [--ignore-printer] [DIR]

Writes the title list that titlelist would print from the reference files in
DIR (the current folder if none is given) on the standard output, in the
terminal's character set, for a preview or a pager: one line per printed
line, without the condensed-print byte at its start, every other byte shown
as its code page 437 character (control bytes as their PC glyphs), lines
ending in LF.

When titlelist would print nothing (a reference file cannot be loaded, the
printer LPT1 cannot be opened, or no title has its key in all three lookup
tables), zkt list writes nothing and ends with status 1; zkt check tells
why. LPT1 is never opened: when it is a named pipe, the list is printed only
if a program reads it when titlelist starts, and zkt list says so on the
standard error.

Options:
  --ignore-printer   write the list also when LPT1 cannot be opened: what
                     titlelist prints once it can, for a computer without
                     a printer
  -h, --help         show this help
)";

}  // namespace

int RunList(const Args& args, Output& out) {
  const CommandLine line =
      ParseCommandLine(args, {"--ignore-printer"}, {}, 1, "give one folder only");
  if (line.help) {
    Say(out, kHelp);
    return kExitOk;
  }
  std::string dir;
  TableFiles files;
  EnterFolderAndLoad(line, dir, files);
  for (size_t i = 0; i < tables::kTableCount; ++i) {
    if (files.loads[i].error != 0) {
      throw DataError(std::string("nothing would be printed: ") + tables::kLoadOrder[i]->file_name +
                      " cannot be loaded (zkt check tells why)");
    }
  }

  const runtime::PrinterForecast printer = runtime::ForecastPrinter(runtime::kPrinterName);
  if (printer.outcome == runtime::PrinterOutcome::kRefused && !line.has("--ignore-printer")) {
    throw DataError(
        "nothing would be printed: the printer LPT1 cannot be opened (zkt check tells why; "
        "--ignore-printer shows the list all the same)");
  }

  const tables::ReferenceTables t = files.view();
  listing::TitleMatch matches[listing::kScanLimit];
  listing::JoinTitles(t, matches);
  uint16_t line_number = 0;
  std::string list;
  for (const listing::TitleMatch& match : matches) {
    if (!match.complete()) continue;
    std::string bytes = listing::FormatTitleLine(t, ++line_number, match);
    list += runtime::Cp437GlyphsToUtf8(std::string_view(bytes).substr(1));
    list += '\n';
  }
  if (line_number == 0) {
    throw DataError(
        "nothing would be printed: no title has its key in all three lookup tables "
        "(zkt check tells why)");
  }
  if (printer.outcome == runtime::PrinterOutcome::kIfReaderWaits) {
    TellBytes(out,
              "zkt list: LPT1 is a named pipe: titlelist prints this only if a program reads it "
              "when titlelist starts\n");
  }
  Say(out, list);
  return kExitOk;
}

}  // namespace zkt

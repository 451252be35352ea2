// zkt pdf: captured printer output made into a PDF that a modern printer
// prints as the dot-matrix printer would have.

#include <string>

#include "listing/title_list.h"
#include "zkt/commands.h"
#include "zkt/output.h"
#include "zkt/printout_layout.h"
#include "zkt/printout_pdf.h"
#include "zkt/printout_runs.h"
#include "zkt/text_table.h"
#include "zkt/whole_file.h"

namespace zkt {
namespace {

// The longest line titlelist prints: SI, the line number in four places,
// and four texts of up to 255 bytes (the most a length byte gives, also where
// it is above the table's capacity), each after " = ", then CR LF. It prints
// at most one line a title, so that many lines are the largest printout it
// writes in a run.
constexpr size_t kLongestLine = 1 + 4 + 4 * (3 + 255) + 2;
constexpr size_t kLongestPrintout = listing::kScanLimit * kLongestLine;

constexpr char kHelp[] = R"(Usage: zkt pdf [--force] [FILE] -o OUT.pdf

Renders printer output as titlelist writes it into LPT1 (FILE, LPT1 in the
current folder if none is given, - for the standard input) as a PDF on A4
paper: 66 lines a page at 6 lines per inch, 10 characters per inch, or 17 in
condensed print, which the byte SI (0x0F) turns on and DC2 (0x12) off, so
that a full title line fits the page's width. CR returns to the start of the
line, LF goes to the next one, FF starts a new page; every other byte is
drawn as its code page 437 character in the font DejaVu Sans Mono. The PDF
has text and no transparency, so that a print queue's filters keep it text.

FILE must hold titlelist's printout: lines that begin with SI, the line
number in four places and " = ", numbered 1, 2, 3 and so on in each run.
An empty FILE is an error: nothing was printed into it (Esc was pressed, or
titlelist could print nothing; zkt check tells why). Anything else that
does not begin so, or whose line numbers do not follow on, is refused unless
--force is given. titlelist adds each run's printout to an LPT1 file, so it
may hold several runs, each numbered from 1: all of them are rendered, one
after the other, and a note on the standard error says so.

FILE must be a regular file: a named pipe or a device is refused, and the
printout must be captured in a file first. More than the longest printout
titlelist writes (1413040 bytes) is refused too. A PDF that OUT.pdf replaces
keeps its permissions; anything but a file there is refused.

Options:
  -o, --output OUT.pdf   the PDF to write (required); - writes it on the
                         standard output
  --force                render FILE even when it does not look like
                         titlelist's printout
  -h, --help             show this help
)";

// What `name` holds when it is not one run of titlelist's printout: a
// DataError for nothing at all, or for what does not look like a printout
// unless `force` is given; for several runs a note to tell once the PDF is
// written ("" when there is nothing to tell).
std::string JudgePrintout(const std::string& name, const std::string& bytes, bool force) {
  if (bytes.empty()) {
    throw DataError(name +
                    " is empty: nothing was printed into it (Esc was pressed, or titlelist "
                    "could print nothing: zkt check tells why)");
  }
  const PrintoutRuns runs = FindPrintoutRuns(bytes);
  if (!runs.not_a_printout.empty()) {
    if (force) return "";
    throw DataError(name + " does not look like titlelist's printout: " + runs.not_a_printout +
                    "; --force renders it all the same");
  }
  if (runs.run_lines.size() < 2) return "";
  std::string lines;
  for (size_t i = 0; i < runs.run_lines.size(); ++i) {
    lines += (i == 0                           ? ""
              : i + 1 == runs.run_lines.size() ? " and "
                                               : ", ") +
             std::to_string(runs.run_lines[i]);
  }
  return "zkt pdf: note: " + name + " holds " + std::to_string(runs.run_lines.size()) +
         " runs of titlelist, one after the other (" + lines +
         " lines), and all of them are rendered: titlelist adds every run to an LPT1 file, so "
         "remove it before the run to render alone\n";
}

}  // namespace

int RunPdf(const Args& args, Output& out) {
  CommandLine line =
      ParseCommandLine(args, {"--force"}, {"-o", "--output"}, 1, "give one printer file only");
  if (line.help) {
    Say(out, kHelp);
    if (!kCanRenderPdf) Say(out, std::string("\n") + kNoPdfInThisBuild + ".\n");
    return kExitOk;
  }
  if (!kCanRenderPdf) throw DataError(kNoPdfInThisBuild);
  const std::string output = line.value({"-o", "--output"});
  std::string input = line.operands.empty() ? "" : line.operands[0];
  if (output.empty()) throw UsageError("give the PDF to write with -o OUT.pdf");
  if (input.empty()) input = "LPT1";
  const InputRules rules{
      kLongestPrintout,
      "more than any printout of titlelist (" + std::to_string(listing::kScanLimit) +
          " lines of at most " + std::to_string(kLongestLine) + " bytes, " +
          std::to_string(kLongestPrintout) +
          " bytes); titlelist adds every run's printout to a file LPT1, so remove it before the "
          "run to render",
      "capture the printout in a file first (titlelist prints into LPT1 when it is a file)"};
  const bool from_standard_input = input == "-";
  std::string bytes = from_standard_input
                          ? ReadInputStream(runtime::StandardInput(), "the standard input", rules)
                          : ReadInputFile(input, rules);
  const std::string note =
      JudgePrintout(from_standard_input ? "the standard input" : input, bytes, line.has("--force"));
  std::vector<PrintedPage> pages = LayOutPrintout(bytes);
  const std::string pdf = RenderPrintoutPdf(pages);
  if (output == "-") {
    // The PDF is the standard output; a failed write there is reported as
    // for any other command.
    SayBytes(out, pdf);
  } else {
    // Said once the file is in place, which takes no more memory.
    const std::string written = output + ": " + Plural(pages.size(), "page") + "\n";
    WriteFileAtomically(output, pdf);
    Say(out, written);
  }
  if (!note.empty()) Tell(out, note);
  return kExitOk;
}

}  // namespace zkt

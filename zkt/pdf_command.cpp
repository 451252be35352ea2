// zkt pdf: captured printer output made into a PDF that a modern printer
// prints as the dot-matrix printer would have.

#include <cstdio>
#include <string>

#include "zkt/commands.h"
#include "zkt/printout_layout.h"
#include "zkt/printout_pdf.h"
#include "zkt/whole_file.h"

namespace zkt {
namespace {

constexpr char kHelp[] = R"(Usage: zkt pdf [FILE] -o OUT.pdf

Renders printer output as titlelist writes it into LPT1 (FILE, LPT1 in the
current folder if none is given, - for the standard input) as a PDF on A4
paper: 66 lines a page at 6 lines per inch, 10 characters per inch, or 17 in
condensed print, which the byte SI (0x0F) turns on and DC2 (0x12) off, so
that a full title line fits the page's width. CR returns to the start of the
line, LF goes to the next one, FF starts a new page; every other byte is
drawn as its code page 437 character in the font DejaVu Sans Mono.

Options:
  -o, --output OUT.pdf   the PDF to write (required)
  -h, --help             show this help
)";

}  // namespace

int RunPdf(const Args& args) {
  CommandLine line =
      ParseCommandLine(args, {}, {"-o", "--output"}, 1, "give one printer file only");
  if (line.help) {
    std::fputs(kHelp, stdout);
    return kExitOk;
  }
  const std::string output = line.value({"-o", "--output"});
  std::string input = line.operands.empty() ? "" : line.operands[0];
  if (output.empty()) throw UsageError("give the PDF to write with -o OUT.pdf");
  if (input.empty()) input = "LPT1";
  std::string bytes = ReadWholeFile(input == "-" ? "/dev/stdin" : input);
  std::vector<PrintedPage> pages = LayOutPrintout(bytes);
  WriteFileAtomically(output, RenderPrintoutPdf(pages));
  std::printf("%s: %zu page%s\n", output.c_str(), pages.size(), pages.size() == 1 ? "" : "s");
  return kExitOk;
}

}  // namespace zkt

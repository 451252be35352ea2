/*
 * Checks that the bytes are numbered title lines and counts the lines of each run. One pass goes
 * from CR LF to CR LF, parsing a number at each line start and comparing it with the last one
 * found; the first that does not follow ends the pass with a reason and no runs.
 */
#include "zkt/printout_runs.h"

#include "listing/title_list.h"

namespace zkt {
namespace {

// The start of a title line at `at`: SI, the number right-aligned in four
// places without leading zeros, " = ". Its number, or 0 where there is none.
unsigned LineNumberAt(std::string_view bytes, size_t at) {
  const std::string_view start = bytes.substr(at, 8);
  if (start.size() < 8 || start[0] != '\x0F' || start.substr(5) != " = ") return 0;
  unsigned number = 0;
  for (size_t i = 1; i < 5; ++i) {
    const char c = start[i];
    // Blanks may only come before the first digit, and that digit may not be 0: "  12" gives 12,
    // while "0012" and "1  2" give 0.
    if (c == ' ' && number == 0) continue;
    if (c < '0' || c > '9' || (c == '0' && number == 0)) return 0;
    number = number * 10 + static_cast<unsigned>(c - '0');
  }
  return number <= listing::kScanLimit ? number : 0;
}

}  // namespace

PrintoutRuns FindPrintoutRuns(std::string_view bytes) {
  PrintoutRuns runs;
  if (LineNumberAt(bytes, 0) != 1) {
    runs.not_a_printout =
        "it does not begin with SI (0x0F), the line number 1 in four places and \" = \"";
    return runs;
  }
  unsigned last = 0;
  size_t line = 0;
  for (size_t at = 0; at != std::string_view::npos;) {
    // A line start without a number is taken as text of the title before it and leaves the count
    // alone.
    if (const unsigned number = LineNumberAt(bytes, at); number != 0) {
      ++line;
      if (number == 1) {
        runs.run_lines.push_back(1);
      } else if (number == last + 1) {
        // There is a run to add to, as the check above made the first number 1.
        ++runs.run_lines.back();
      } else {
        runs.not_a_printout = "its title line " + std::to_string(line) + " is numbered " +
                              std::to_string(number) + " after " + std::to_string(last) +
                              ", where titlelist numbers the lines of a run 1, 2, 3 and so on";
        runs.run_lines.clear();
        return runs;
      }
      last = number;
    }
    at = bytes.find("\r\n", at);
    if (at != std::string_view::npos) at += 2;
  }
  return runs;
}

}  // namespace zkt

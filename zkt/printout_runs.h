// What a printer file holds: titlelist's printout, one run after another,
// or something else. titlelist prints one line a title: SI (0x0F), the line
// number right-aligned in four places, " = " and the texts, CR LF; the lines
// of a run are numbered 1, 2, 3 and so on, and it adds every run to an LPT1
// file, so a number going back to 1 starts the next run. The texts are
// bytes as stored and may hold anything, CR LF too, so a line start counts
// only where its number fits.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zkt {

struct PrintoutRuns {
  // Empty when the bytes look like titlelist's printout; else why not.
  std::string not_a_printout;
  // The number of lines of each run, in order.
  std::vector<size_t> run_lines;
};

// Reads `bytes` (not empty) as titlelist's printout: it begins with a title
// line, and each line start after CR LF (SI, a number from 1 to 1360 in four
// places, " = ") carries the number after the one before it, or 1.
PrintoutRuns FindPrintoutRuns(std::string_view bytes);

}  // namespace zkt

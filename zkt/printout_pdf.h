// Drawing laid-out printer pages into a PDF with cairo, in a monospaced font
// that has every code page 437 character.
#pragma once

#include <string>
#include <vector>

#include "zkt/printout_layout.h"

namespace zkt {

inline constexpr char kPrintoutFont[] = "DejaVu Sans Mono";

// The PDF file's bytes for `pages`. A DataError when the font lacks a code
// page 437 character (the font is not installed) or cairo fails.
std::string RenderPrintoutPdf(const std::vector<PrintedPage>& pages);

}  // namespace zkt

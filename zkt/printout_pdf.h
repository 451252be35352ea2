// Drawing laid-out printer pages into a PDF with cairo, in a monospaced font
// that has every code page 437 character.
#pragma once

#include <string>
#include <vector>

#include "zkt/printout_layout.h"

namespace zkt {

// The PDF file's bytes for `pages`. A DataError when the font cannot be read
// or lacks a code page 437 character (it is not installed), or cairo fails;
// std::bad_alloc when memory runs out.
std::string RenderPrintoutPdf(const std::vector<PrintedPage>& pages);

}  // namespace zkt

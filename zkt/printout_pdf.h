// Drawing laid-out printer pages into a PDF with cairo, in a monospaced font
// that has every code page 437 character. A build without cairo (the
// Windows one) has printout_pdf_none.cpp instead, which draws nothing.
#pragma once

#include <string>
#include <vector>

#include "zkt/printout_layout.h"

namespace zkt {

// Whether this build can make PDFs at all.
extern const bool kCanRenderPdf;
inline constexpr char kNoPdfInThisBuild[] =
    "this zkt was built without cairo, so it cannot make PDFs: render the printout with "
    "zkt pdf on a system that has it";

// The PDF file's bytes for `pages`. A DataError when the font cannot be read
// or lacks a code page 437 character (it is not installed), or cairo fails;
// std::bad_alloc when memory runs out.
std::string RenderPrintoutPdf(const std::vector<PrintedPage>& pages);

}  // namespace zkt

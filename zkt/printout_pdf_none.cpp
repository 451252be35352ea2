// A build without cairo: zkt pdf says that it cannot make PDFs.

#include "zkt/cli.h"
#include "zkt/printout_pdf.h"

namespace zkt {

const bool kCanRenderPdf = false;

std::string RenderPrintoutPdf(const std::vector<PrintedPage>&) {
  throw DataError(kNoPdfInThisBuild);
}

}  // namespace zkt

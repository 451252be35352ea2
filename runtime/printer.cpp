// The printer as the program uses it: opened once at start-up, written
// through a text output. How the name is opened is each platform's own
// (port.h).

#include "runtime/printer.h"

#include <cstdio>

#include "runtime/error_status.h"

namespace runtime {
namespace {

TextOutput g_printer{.name = kPrinterName};

// The file handed over, or kNoFile for LPT1; and its name in the failure
// report.
FileHandle g_handed = kNoFile;
char g_handed_name[48];

}  // namespace

bool HandOverPrinter(FileHandle file) {
  if (!PrinterHandOverOffered() || file < 0) return false;
  g_handed = file;
  std::snprintf(g_handed_name, sizeof g_handed_name, "the printer's descriptor %lld",
                static_cast<long long>(file));
  g_printer.name = g_handed_name;
  return true;
}

void OpenPrinter() {
  const char* reason = nullptr;
  if (g_handed != kNoFile) {
    if (int error = CheckPrinterDescriptor(g_handed, &reason)) {
      SetErrorStatus(static_cast<uint16_t>(error), g_printer.name, "used", reason);
    } else {
      g_printer.handle = g_handed;
    }
  } else if (int error = OpenPrinterDevice(kPrinterName, g_printer.handle, &reason)) {
    SetErrorStatus(static_cast<uint16_t>(error), kPrinterName, "opened", reason);
  }
}

TextOutput& Printer() {
  return g_printer;
}

}  // namespace runtime

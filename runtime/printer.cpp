// The printer as the program uses it: opened once at start-up, written
// through a text output. How the name is opened is each platform's own
// (printer_posix.cpp, printer_win32.cpp).

#include "runtime/printer.h"

#include "runtime/error_status.h"

namespace runtime {
namespace {

TextOutput g_printer{.name = kPrinterName};

}  // namespace

void OpenPrinter() {
  const char* reason = nullptr;
  if (int error = OpenPrinterDevice(kPrinterName, g_printer.fd, &reason)) {
    SetErrorStatus(static_cast<uint16_t>(error), kPrinterName, "opened", reason);
  }
}

TextOutput& Printer() {
  return g_printer;
}

}  // namespace runtime

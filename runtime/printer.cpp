// The printer as the program uses it: opened once at start-up, written
// through a text output. How the name is opened is each platform's own
// (printer_posix.cpp, printer_win32.cpp).

#include "runtime/printer.h"

#include <cstdio>

#include "runtime/error_status.h"
#include "runtime/system_internal.h"

namespace runtime {
namespace {

TextOutput g_printer{.name = kPrinterName};

// The descriptor handed over, or -1 for LPT1; and its name in the failure
// report.
int g_handed_fd = -1;
char g_handed_name[40];

}  // namespace

bool HandOverPrinter(int fd) {
  if (!PrinterHandOverOffered() || fd < 0) return false;
  g_handed_fd = fd;
  std::snprintf(g_handed_name, sizeof g_handed_name, "the printer's descriptor %d", fd);
  g_printer.name = g_handed_name;
  return true;
}

void OpenPrinter() {
  const char* reason = nullptr;
  if (g_handed_fd >= 0) {
    if (int error = CheckPrinterDescriptor(g_handed_fd, &reason)) {
      SetErrorStatus(static_cast<uint16_t>(error), g_printer.name, "used", reason);
    } else {
      g_printer.fd = g_handed_fd;
    }
  } else if (int error = OpenPrinterDevice(kPrinterName, g_printer.fd, &reason)) {
    SetErrorStatus(static_cast<uint16_t>(error), kPrinterName, "opened", reason);
  }
}

TextOutput& Printer() {
  return g_printer;
}

}  // namespace runtime

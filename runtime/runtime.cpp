/*
 * Opens the console before the printer, so a start without a terminal exits with no printer
 * opened.
 */
#include "runtime/runtime.h"

#include <cstdio>
#include <cstdlib>

#include "runtime/console.h"
#include "runtime/memory.h"
#include "runtime/printer.h"

namespace runtime {

void StartRuntime() {
  if (!OpenConsole()) {
    std::fputs("titlelist: no terminal: start it from a terminal window or console\n", stderr);
    std::exit(1);
  }
  StopWhenNewFails();
  // A failure here does not stop the start-up.
  OpenPrinter();
  SetUpConsole();
}

}  // namespace runtime

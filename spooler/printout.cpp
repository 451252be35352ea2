#include "spooler/printout.h"

#include "runtime/process.h"
#include "runtime/text_output.h"

namespace spooler {

Printout RunTitlelist(int keep) {
  Printout printout;
  int pipe[2];
  if ((printout.start_error = runtime::MakePipe(pipe)) != 0) {
    runtime::CloseFile(keep);
    return printout;
  }
  // The pipe's writer's end is titlelist's printer. It takes its keys from
  // the terminal, whatever its standard input.
  const char* const argv[] = {"titlelist", "--printer-fd", "3", nullptr};
  const runtime::Handover printer[] = {{3, pipe[1]}};
  runtime::ProgramStart start;
  start.argv = argv;
  start.handovers = printer;
  runtime::ProgramId id = 0;
  printout.start_error = runtime::StartProgram(start, id);
  // From here titlelist holds the only writer's end, so the printout ends
  // when titlelist does, however it ends.
  runtime::CloseFile(pipe[1]);
  if (printout.start_error == 0) {
    printout.keep_error = runtime::CopyToEnd(pipe[0], keep, printout.size);
  }
  // A list that cannot be kept is not read on: titlelist finds its printer
  // failing at its next line instead of waiting for a reader.
  runtime::CloseFile(pipe[0]);
  const int closed = runtime::CloseFile(keep);
  if (printout.keep_error == 0) printout.keep_error = closed;
  if (printout.start_error == 0)
    printout.start_error = runtime::WaitForProgram(id, printout.status);
  return printout;
}

}  // namespace spooler

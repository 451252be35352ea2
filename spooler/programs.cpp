#include "spooler/programs.h"

#include "runtime/process.h"
#include "runtime/text_output.h"
#include "runtime/whole_file.h"

namespace spooler {

// The commands asked here tell a line or a few; more is not read.
constexpr size_t kLongestOutput = 1 << 20;

Ran RunToEnd(const Run& run) {
  Ran ran;
  int output[2];
  if ((ran.error = runtime::MakePipe(output)) != 0) return ran;
  runtime::Handover handovers[3];
  size_t count = 0;
  if (run.input >= 0) handovers[count++] = {0, run.input};
  handovers[count++] = {1, output[1]};
  if (run.quiet) handovers[count++] = {2, runtime::kNullDevice};
  runtime::ProgramStart start;
  start.argv = run.argv;
  start.handovers = {handovers, count};
  start.c_locale = run.c_locale;
  start.shielded = run.shielded;
  runtime::ProgramId id;
  ran.error = runtime::StartProgram(start, id);
  runtime::CloseFile(output[1]);
  if (ran.error == 0) {
    // Closed before the wait, so that a program that writes more than is
    // read finds its output broken instead of waiting for ever.
    const int read_error = runtime::ReadWholeStream(output[0], kLongestOutput, ran.output);
    runtime::CloseFile(output[0]);
    ran.error = runtime::WaitForProgram(id, ran.status);
    if (ran.error == 0) ran.error = read_error;
  } else {
    runtime::CloseFile(output[0]);
  }
  return ran;
}

}  // namespace spooler

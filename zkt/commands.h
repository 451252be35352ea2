// The zkt subcommands. Each gets the arguments after its own name, writes
// its result on the standard output through `out` and returns the exit
// status; a UsageError or DataError it throws becomes a message on the
// standard error and status 2 or 1.
#pragma once

#include "zkt/cli.h"
#include "zkt/output.h"

namespace zkt {

int RunDump(const Args& args, Output& out);
int RunMake(const Args& args, Output& out);
int RunCheck(const Args& args, Output& out);
int RunList(const Args& args, Output& out);
int RunPdf(const Args& args, Output& out);

}  // namespace zkt

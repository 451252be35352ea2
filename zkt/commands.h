// The zkt subcommands. Each gets the arguments after its own name, writes
// its result on the standard output and returns the exit status; a
// UsageError or DataError it throws becomes a message on the standard error
// and status 2 or 1.
#pragma once

#include "zkt/cli.h"

namespace zkt {

int RunDump(const Args& args);
int RunMake(const Args& args);
int RunCheck(const Args& args);
int RunList(const Args& args);
int RunPdf(const Args& args);

}  // namespace zkt

// The kept printout handed to the print queue as one job: unchanged, or as
// the PDF that zkt pdf renders of it.
//
// A signal may come at any moment, and a job that lp has begun to make
// cannot be taken back by ending lp: whether the scheduler has it, and
// under which id, would be unknown. So lp ignores the signals that end
// titlelist-lp (so do its later calls, and cancel), and makes the job held,
// which the scheduler keeps without printing it; it is released only when
// no signal has come by then, and cancelled otherwise. Releasing it is the
// last step: a signal during that request no longer stops the list.
#pragma once

#include <string>

#include "spooler/command_line.h"

namespace spooler {

inline constexpr const char* kPrintoutName = "printout";
inline constexpr const char* kPdfName = "list.pdf";

// Sends the printout kept as kPrintoutName in `folder` to `request`'s queue
// in its form, and says on the standard error what became of it. Returns
// titlelist-lp's exit status: 0 when the list went, 3 when it could not be
// handed on, 255 when a signal broke it off.
int SendJob(const std::string& folder, const Request& request);

}  // namespace spooler

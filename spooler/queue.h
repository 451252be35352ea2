// The print queue, checked before titlelist runs, so that no list is printed
// for a queue that cannot take it: the scheduler runs, the queue is there
// (the default one without -d), and, where the command line left it open,
// which form of the job the queue takes.
#pragma once

#include <string>

#include "spooler/command_line.h"

namespace spooler {

// Fills in the default queue's name and the form where `request` leaves
// them open. Returns an empty text, or why the list cannot go to the queue,
// for "titlelist-lp: WHY".
std::string CheckQueue(Request& request);

}  // namespace spooler

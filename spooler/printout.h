// titlelist run with its printer a pipe of titlelist-lp's own, and what it
// prints kept in a file: nothing in the folder it runs in is made, opened or
// removed for it, so another run there, or whatever another user puts at
// the name LPT1, has no part in it.
#pragma once

#include <cstdint>

namespace spooler {

struct Printout {
  int start_error = 0;  // titlelist could not be started: the errno
  int status = -1;      // its exit status, or 128 plus the signal that ended it
  int keep_error = 0;   // what it printed could not all be kept: the errno
  uint64_t size = 0;    // bytes kept
};

// Runs titlelist, keeps what it prints in `keep` and closes it.
Printout RunTitlelist(int keep);

}  // namespace spooler

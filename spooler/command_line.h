// titlelist-lp's command line: the form of the job, the queue, and the two
// usual questions.
#pragma once

#include <string>

namespace spooler {

// How the list goes to the queue: the printout unchanged, or rendered as a
// PDF; without a choice the queue decides (see queue.h).
enum class Form { kChosenByQueue, kRaw, kPdf };

struct Request {
  Form form = Form::kChosenByQueue;
  std::string queue;  // empty: the default queue
  bool help = false;
  bool version = false;
};

extern const char kUsage[];

// Reads the arguments after the program's name into `request`. Returns what
// is wrong with them, for "titlelist-lp: WHAT" and the usage, or an empty
// text.
std::string ReadCommandLine(int argc, const char* const* argv, Request& request);

}  // namespace spooler

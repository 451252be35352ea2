/*
 * Turns the arguments into a Request in one pass from left to right, stopping at the first
 * mistake, which comes back as text for the caller to print above the usage. The queue's name is
 * judged only after the pass, so a later -d replaces an earlier one unchecked.
 */
#include "spooler/command_line.h"

#include <string_view>

namespace spooler {

const char kUsage[] = R"(Usage: titlelist-lp [--pdf | --raw] [-d DESTINATION]
       titlelist-lp --help | --version

Runs titlelist in the current folder and sends what it prints to the print
queue DESTINATION (the default queue without -d) as one job. titlelist
prints into a pipe of titlelist-lp's own: nothing in the folder is made,
opened or removed. Only a whole list is sent: Esc and a break send no job.

  --pdf   send the list as a PDF (rendered by zkt pdf), for any printer
  --raw   send the printout unchanged, for an ESC/P dot-matrix printer
Without either, a raw queue (one without a driver) gets the printout
unchanged, and any other queue a PDF.

The exit status is titlelist's, 3 when the list could not be handed to lp,
255 when a signal broke it off; 'man titlelist-lp' tells the rest.
)";

std::string ReadCommandLine(int argc, const char* const* argv, Request& request) {
  // Tells an empty name that was given (-d "") from no -d at all, as both leave the queue empty
  // and an empty queue means the default one.
  bool named = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-d") {
      if (i + 1 >= argc) return "option -d needs a queue name";
      // Takes the next argument whatever it looks like: "-d --pdf" makes "--pdf" the queue, which
      // the check after the loop refuses.
      request.queue = argv[++i];
      named = true;
    } else if (arg.starts_with("-d")) {
      request.queue = arg.substr(2);
      named = true;
    } else if (arg == "--pdf" || arg == "--raw") {
      const Form form = arg == "--pdf" ? Form::kPdf : Form::kRaw;
      // Repeating the same form is accepted; only a different one conflicts.
      if (request.form != Form::kChosenByQueue && request.form != form) {
        return "choose one of --pdf and --raw";
      }
      request.form = form;
    } else if (arg == "-h" || arg == "--help") {
      request.help = true;
      // Ends the pass at once: "--help --bogus" gets its answer, while "--bogus --help" is an
      // error.
      return "";
    } else if (arg == "--version") {
      request.version = true;
      return "";
    } else if (arg.starts_with("-")) {
      return "unknown option " + std::string(arg);
    } else {
      return "unexpected argument " + std::string(arg);
    }
  }
  // lpstat and lp would take such a name for one of their options.
  if (request.queue.starts_with("-")) {
    return "a queue name cannot start with '-': " + request.queue;
  }
  if (named && request.queue.empty()) return "option -d needs a queue name";
  return "";
}

}  // namespace spooler

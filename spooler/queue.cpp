#include "spooler/queue.h"

#include <string_view>

#include "spooler/programs.h"

namespace spooler {
namespace {

// What `argv` tells on its standard output, quietly, and whether it ended
// well.
bool Ask(std::initializer_list<const char*> argv, std::string& told) {
  Run run;
  run.argv = argv.begin();
  run.quiet = true;
  Ran ran = RunToEnd(run);
  told = ran.output;
  return ran.error == 0 && ran.status == 0;
}

std::string_view WithoutLineEnds(std::string_view text) {
  while (text.ends_with('\n')) text.remove_suffix(1);
  return text;
}

}  // namespace

std::string CheckQueue(Request& request) {
  // Without a scheduler every queue looks missing, so that comes first.
  std::string told;
  Ask({"lpstat", "-r", nullptr}, told);
  if (WithoutLineEnds(told) != "scheduler is running") {
    return "the print scheduler is not running, so no queue can take the list";
  }
  if (request.queue.empty()) {
    Ask({"lpstat", "-d", nullptr}, told);
    constexpr std::string_view kDefault = "system default destination: ";
    const size_t at = told.find(kDefault);
    if (at != std::string::npos) {
      const size_t start = at + kDefault.size();
      request.queue = told.substr(start, told.find('\n', start) - start);
    }
    if (request.queue.empty()) return "there is no default print queue: name one with -d";
    // lp would take it for one of its options.
    if (request.queue.starts_with("-")) {
      return "the default print queue's name starts with '-': " + request.queue +
             "; name another with -d";
    }
  }
  const char* queue = request.queue.c_str();
  if (!Ask({"lpstat", "-a", queue, nullptr}, told)) {
    return "no print queue " + request.queue + " (lpstat -a lists them)";
  }
  // A raw queue, made without a driver, passes a job on unchanged: its
  // printer is taken to be one that understands the printout's ESC/P codes.
  // Any other queue has a driver, and drivers take PDF. The scheduler names
  // every queue without a driver the same way.
  if (request.form == Form::kChosenByQueue) {
    if (!Ask({"lpoptions", "-p", queue, nullptr}, told)) {
      return "cannot tell whether " + request.queue + " is a raw queue; choose with --raw or --pdf";
    }
    const bool raw = told.find("printer-make-and-model='Local Raw Printer'") != std::string::npos;
    request.form = raw ? Form::kRaw : Form::kPdf;
  }
  return "";
}

}  // namespace spooler

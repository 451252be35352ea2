// titlelist-lp: runs titlelist in the current folder and sends what it
// prints to a print queue as one job, only when the whole list was printed:
// the printout itself (raw) for an ESC/P printer, or rendered by zkt pdf for
// any other.
//
// lp is never the printout's reader, since it sends whatever it got when its
// input ends: a list cut short by a break would be printed, Esc would leave
// an empty, cancelled job in the queue's history, and an lp that failed
// while titlelist was still printing would go unnoticed. titlelist prints
// into a pipe of this program's own, which keeps the printout in a
// temporary folder of the user's alone (printout.h); the job is handed over
// once titlelist has ended with status 0, all of it was kept, and there is
// one (job.h).
//
// Every signal that would end this program (a break, a hang-up, SIGTERM,
// the alarm and the user signals) is noted instead and passed on to the
// program it waits for; from then on nothing more is started or sent, the
// temporary folder is removed, and the status is 255.

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "runtime/process.h"
#include "spooler/command_line.h"
#include "spooler/job.h"
#include "spooler/printout.h"
#include "spooler/queue.h"
#include "spooler/tell.h"

namespace {

using namespace spooler;

// The answer to --help or --version; 1 when it cannot be written, as other
// tools do.
int Answer(std::string_view text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  return written && std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : kSetUpFailed;
}

// titlelist's run, kept in `folder`, and the job made of it.
int PrintInto(const std::string& folder, const Request& request) {
  int keep = -1;
  if (const int error = runtime::CreateFileIn(folder, kPrintoutName, keep)) {
    Tell("cannot make a temporary file in %s (%s)", folder.c_str(), std::strerror(error));
    return kSetUpFailed;
  }
  const Printout printout = RunTitlelist(keep);
  if (runtime::EndRequested() != 0) {
    if (printout.size > 0) Tell("broken off; nothing was sent to %s", request.queue.c_str());
    return kBrokenOff;
  }
  if (printout.start_error != 0) {
    Tell("titlelist could not be run (%s)", std::strerror(printout.start_error));
    return kSetUpFailed;
  }
  // A break, or titlelist could not run: what was printed, if anything, may
  // be cut short.
  if (printout.status != 0) {
    if (printout.size > 0) {
      Tell("titlelist ended with status %d; nothing was sent to %s", printout.status,
           request.queue.c_str());
    }
    return printout.status;
  }
  if (printout.keep_error != 0) {
    Tell("the list could not be kept in a temporary file in %s (%s); nothing was sent to %s",
         runtime::TemporaryPlace(), std::strerror(printout.keep_error), request.queue.c_str());
    return kNotHandedOn;
  }
  // Esc, or nothing was printed (titlelist has said why): no job.
  if (printout.size == 0) return 0;
  return SendJob(folder, request);
}

int PrintThroughQueue(Request& request) {
  if (!runtime::FoundOnPath("titlelist")) {
    Tell("titlelist is not on the PATH");
    return kSetUpFailed;
  }
  for (const char* client : {"lp", "cancel"}) {
    if (!runtime::FoundOnPath(client)) {
      Tell("%s is missing (Debian's package cups-client has it)", client);
      return kSetUpFailed;
    }
  }
  // The queue is checked now, before titlelist runs, rather than by lp
  // after the list has been printed.
  const std::string why = CheckQueue(request);
  if (runtime::EndRequested() != 0) return kBrokenOff;
  if (!why.empty()) {
    Tell("%s", why.c_str());
    return kSetUpFailed;
  }
  if (request.form == Form::kPdf && !runtime::FoundOnPath("zkt")) {
    Tell("zkt, which renders the PDF, is not on the PATH");
    return kSetUpFailed;
  }
  std::string folder;
  if (const int error = runtime::MakeTemporaryFolder("titlelist-lp.", folder)) {
    Tell("cannot make a temporary folder in %s (%s)", runtime::TemporaryPlace(),
         std::strerror(error));
    return kSetUpFailed;
  }
  const int status = PrintInto(folder, request);
  if (const int error = runtime::RemoveTemporaryFolder(folder)) {
    Tell("the temporary folder %s could not be removed (%s)", folder.c_str(), std::strerror(error));
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  Request request;
  const std::string wrong = ReadCommandLine(argc, argv, request);
  if (!wrong.empty()) {
    Tell("%s", wrong.c_str());
    std::fputs(kUsage, stderr);
    return kBadUsage;
  }
  if (request.help) return Answer(kUsage);
  if (request.version) return Answer("titlelist-lp " TITLELIST_VERSION "\n");

  runtime::CatchEndRequests();
  const int status = PrintThroughQueue(request);
  return runtime::EndRequested() != 0 ? kBrokenOff : status;
}

#include "spooler/job.h"

#include <cstring>
#include <string_view>

#include "runtime/process.h"
#include "runtime/text_output.h"
#include "spooler/programs.h"
#include "spooler/tell.h"

namespace spooler {
namespace {

// The job's id as lp tells it ("request id is QUEUE-12 (0 file(s))"), or
// an empty text. It goes back to lp and cancel as an argument of their
// own, so nothing that could pass for an option is taken.
std::string RequestId(const std::string& told) {
  constexpr std::string_view kRequestId = "request id is ";
  const size_t at = told.find(kRequestId);
  if (at == std::string::npos) return "";
  const size_t start = at + kRequestId.size();
  const std::string id = told.substr(start, told.find_first_of(" \n", start) - start);
  return id.starts_with("-") ? "" : id;
}

// What became of a program that did not end well, for a message.
std::string HowItEnded(const Ran& ran) {
  if (ran.error != 0) return std::string("could not be run: ") + std::strerror(ran.error);
  return "failed (status " + std::to_string(ran.status) + ")";
}

// Cancels the held job `id`; says so when it cannot.
void Cancel(const std::string& id, const Request& request) {
  const char* const argv[] = {"cancel", id.c_str(), nullptr};
  Run run;
  run.argv = argv;
  run.shielded = true;
  const Ran ran = RunToEnd(run);
  if (ran.error != 0 || ran.status != 0) {
    Tell("the held job %s could not be cancelled (cancel %s); it waits in %s unprinted", id.c_str(),
         HowItEnded(ran).c_str(), request.queue.c_str());
  }
}

// zkt pdf renders the printout into kPdfName; returns 0 or the exit status.
int RenderPdf(const std::string& folder, const Request& request) {
  const std::string printout = folder + "/" + kPrintoutName;
  const std::string pdf = folder + "/" + kPdfName;
  const char* const argv[] = {"zkt", "pdf", printout.c_str(), "-o", pdf.c_str(), nullptr};
  Run run;
  run.argv = argv;
  run.c_locale = false;  // its messages are for the user, in the user's language
  // What it tells on its standard output (the pages it wrote) is dropped.
  const Ran ran = RunToEnd(run);
  if (runtime::EndRequested() != 0) {
    Tell("broken off; nothing was sent to %s", request.queue.c_str());
    return kBrokenOff;
  }
  if (ran.error == 0 && ran.status == 0) return 0;
  Tell("zkt pdf %s; nothing was sent to %s", HowItEnded(ran).c_str(), request.queue.c_str());
  return kNotHandedOn;
}

}  // namespace

int SendJob(const std::string& folder, const Request& request) {
  const bool pdf = request.form == Form::kPdf;
  if (pdf) {
    if (const int status = RenderPdf(folder, request)) return status;
  }
  int job = -1;
  if (const int error = runtime::OpenFileIn(folder, pdf ? kPdfName : kPrintoutName, job)) {
    Tell("the list kept in %s could not be read (%s); nothing was sent to %s", folder.c_str(),
         std::strerror(error), request.queue.c_str());
    return kNotHandedOn;
  }
  const char* const submit[] = {"lp",
                                "-d",
                                request.queue.c_str(),
                                "-o",
                                pdf ? "document-format=application/pdf" : "raw",
                                "-t",
                                "titlelist",
                                "-H",
                                "hold",
                                nullptr};
  Run run;
  run.argv = submit;
  run.input = job;
  run.shielded = true;
  const Ran made = RunToEnd(run);
  runtime::CloseFile(job);
  const std::string id = RequestId(made.output);
  if (made.error != 0 || made.status != 0 || id.empty()) {
    if (!id.empty()) Cancel(id, request);
    if (runtime::EndRequested() != 0) {
      Tell("broken off; nothing was sent to %s", request.queue.c_str());
      return kBrokenOff;
    }
    if (made.error == 0 && made.status == 0) {
      Tell(
          "lp did not say which job it made, so it was not released: the list was not printed "
          "(lpstat -o %s shows whether a held job waits there)",
          request.queue.c_str());
    } else {
      Tell("lp %s; the list was not printed", HowItEnded(made).c_str());
    }
    return kNotHandedOn;
  }
  if (runtime::EndRequested() != 0) {
    Cancel(id, request);
    Tell("broken off: job %s was cancelled before it was printed", id.c_str());
    return kBrokenOff;
  }
  const char* const release[] = {"lp", "-i", id.c_str(), "-H", "resume", nullptr};
  run = Run{};
  run.argv = release;
  run.shielded = true;
  const Ran released = RunToEnd(run);
  if (released.error != 0 || released.status != 0) {
    Cancel(id, request);
    Tell("lp could not release job %s (lp -i %s -H resume %s); the list was not printed",
         id.c_str(), id.c_str(), HowItEnded(released).c_str());
    return kNotHandedOn;
  }
  Tell("the list went to %s as job %s (%s)", request.queue.c_str(), id.c_str(),
       pdf ? "PDF" : "raw");
  return 0;
}

}  // namespace spooler

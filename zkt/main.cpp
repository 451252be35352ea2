// zkt: the companion tool of titlelist. It shows and builds reference files,
// tells what titlelist would do in a folder, previews its list and turns its
// printer output into a PDF, with titlelist's own record format, loading and
// join.

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "runtime/port.h"
#include "zkt/commands.h"
#include "zkt/output.h"
#include "zkt/printout_pdf.h"

namespace {

constexpr char kUsage[] = R"(Usage: zkt COMMAND [OPTIONS] [ARGUMENTS]

The companion tool of titlelist, for its reference files and its printout.

Commands:
  dump FILE           show the records of a reference file (--csv or
                      --spreadsheet for CSV)
  make OUT            build a reference file from CSV on the standard input
  check [DIR]         tell what titlelist would do in a folder, and why a
                      title would not be printed
  list [DIR]          write the list titlelist would print, as text
  pdf [FILE] -o OUT   render titlelist's printer output (LPT1) as a PDF

"zkt COMMAND --help" describes a command. Exit status: 0 on success, 1 when
the data or files cannot be used (for check: when not every title would be
printed from the files' records, or LPT1 cannot be opened; for list: when
titlelist would print nothing), 2 on a bad command line.

A control character in a name, an argument or a line that zkt quotes in a
message or shows for a person appears as \x and its code in two hex digits
(ESC as \x1b), so that none reaches the terminal; record texts show as
their PC glyphs. Data (CSV, reference files, the PDF) is left as it is.

Options:
  -h, --help      show this help (/? too, on Windows)
  --version       show the version
)";

struct Command {
  const char* name;
  int (*run)(const zkt::Args&, zkt::Output&);
};

constexpr Command kCommands[] = {{"dump", zkt::RunDump},
                                 {"make", zkt::RunMake},
                                 {"check", zkt::RunCheck},
                                 {"list", zkt::RunList},
                                 {"pdf", zkt::RunPdf}};

int UsageFailure(zkt::Output& out, const std::string& where, const std::string& message) {
  zkt::TellBytes(out, where + ": " + message + "\n");
  zkt::TellBytes(out, "Try '" + where + " --help'.\n");
  return zkt::kExitUsage;
}

// "WHERE: out of memory", which takes no more.
int OutOfMemory(zkt::Output& out, const char* where) {
  char line[64];
  std::snprintf(line, sizeof line, "%s: out of memory\n", where);
  zkt::TellBytes(out, line);
  return zkt::kExitBadData;
}

// What was written on the standard output must have arrived: a text that
// could not be written ends with 1, as other tools do.
int Flushed(zkt::Output& out, const char* where, int status) {
  const int error = zkt::Flush(out);
  if (error == 0) return status;
  char line[256];
  std::snprintf(line, sizeof line, "%s: cannot write to the standard output: %s\n", where,
                runtime::ErrorDescription(error));
  zkt::TellBytes(out, line);
  return zkt::kExitBadData;
}

int RunCommand(zkt::Output& out, int argc, char** argv) {
  if (argc < 2) return UsageFailure(out, "zkt", "give a command: dump, make, check, list or pdf");
  const std::string first = argv[1];
  if (zkt::IsHelp(first)) {
    zkt::Say(out, kUsage);
    if (!zkt::kCanRenderPdf)
      zkt::Say(out, std::string("\nzkt pdf: ") + zkt::kNoPdfInThisBuild + ".\n");
    return Flushed(out, "zkt", zkt::kExitOk);
  }
  if (first == "--version") {
    zkt::Say(out, "zkt " TITLELIST_VERSION "\n");
    return Flushed(out, "zkt", zkt::kExitOk);
  }
  for (const Command& command : kCommands) {
    if (first != command.name) continue;
    const std::string where = std::string("zkt ") + command.name;
    int status;
    try {
      status = command.run(zkt::Args(argv + 2, argv + argc), out);
    } catch (const zkt::UsageError& e) {
      return UsageFailure(out, where, e.what());
    } catch (const zkt::DataError& e) {
      // The message may quote a text or a name: for a person to read.
      char line[8192];
      std::snprintf(line, sizeof line, "%s: %s\n", where.c_str(), e.what());
      zkt::Tell(out, line);
      return zkt::kExitBadData;
    } catch (const std::bad_alloc&) {
      return OutOfMemory(out, where.c_str());
    }
    return Flushed(out, where.c_str(), status);
  }
  return UsageFailure(out, "zkt", "unknown command " + first);
}

}  // namespace

int main(int argc, char** argv) {
  // A file that reaches the size limit (ulimit -f) is a failed write, which
  // the command reports, removing what it had begun.
  runtime::FailWritesPastSizeLimit();
  // Text for a person in the character set in which it is read, as
  // titlelist shows its screen.
  zkt::Output out;
  out.to_charset = runtime::ConverterForReader(runtime::StandardOutput());
  out.error_charset = runtime::ConverterForReader(runtime::StandardError());
  try {
    // Names in UTF-8 whatever the system's code page.
    runtime::TakeArguments(argc, argv);
    return RunCommand(out, argc, argv);
  } catch (const std::bad_alloc&) {
    // Even the message of a failure took memory.
    return OutOfMemory(out, "zkt");
  }
}

// zkt: the companion tool of titlelist. It shows and builds reference files,
// tells what titlelist would do in a folder, previews its list and turns its
// printer output into a PDF, with titlelist's own record format, loading and
// join.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "runtime/whole_file.h"
#include "zkt/commands.h"
#include "zkt/text_table.h"

namespace {

constexpr char kUsage[] = R"(Usage: zkt COMMAND [OPTIONS] [ARGUMENTS]

The companion tool of titlelist, for its reference files and its printout.

Commands:
  dump FILE           show the records of a reference file (--csv for CSV)
  make OUT            build a reference file from CSV on the standard input
  check [DIR]         tell what titlelist would do in a folder, and why a
                      title would not be printed
  list [DIR]          write the list titlelist would print, as text
  pdf [FILE] -o OUT   render titlelist's printer output (LPT1) as a PDF

"zkt COMMAND --help" describes a command. Exit status: 0 on success, 1 when
the data or files cannot be used (for check: when not every title would be
printed from the files' records, or LPT1 cannot be opened; for list: when
titlelist would print nothing), 2 on a bad command line.

Options:
  -h, --help      show this help
  --version       show the version
)";

struct Command {
  const char* name;
  int (*run)(const zkt::Args&);
};

constexpr Command kCommands[] = {{"dump", zkt::RunDump},
                                 {"make", zkt::RunMake},
                                 {"check", zkt::RunCheck},
                                 {"list", zkt::RunList},
                                 {"pdf", zkt::RunPdf}};

int UsageFailure(const std::string& where, const std::string& message) {
  std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", where.c_str(), message.c_str(), where.c_str());
  return zkt::kExitUsage;
}

// What was written on the standard output must have arrived: a text that
// could not be written ends with 1, as other tools do.
int Flushed(const char* where, int status) {
  int error = std::fflush(stdout) == 0 ? zkt::SayError() : errno;
  if (error == 0 && !std::ferror(stdout)) return status;
  std::fprintf(stderr, "%s: cannot write to the standard output: %s\n", where,
               std::strerror(error != 0 ? error : EIO));
  return zkt::kExitBadData;
}

int RunCommand(int argc, char** argv) {
  if (argc < 2) return UsageFailure("zkt", "give a command: dump, make, check, list or pdf");
  const std::string first = argv[1];
  if (zkt::IsHelp(first)) {
    zkt::Say(kUsage);
    return Flushed("zkt", zkt::kExitOk);
  }
  if (first == "--version") {
    zkt::Say("zkt " TITLELIST_VERSION "\n");
    return Flushed("zkt", zkt::kExitOk);
  }
  for (const Command& command : kCommands) {
    if (first != command.name) continue;
    const std::string where = std::string("zkt ") + command.name;
    int status;
    try {
      status = command.run(zkt::Args(argv + 2, argv + argc));
    } catch (const zkt::UsageError& e) {
      return UsageFailure(where, e.what());
    } catch (const zkt::DataError& e) {
      // The message may quote a text or a name: for a person to read.
      char line[8192];
      std::snprintf(line, sizeof line, "%s: %s\n", where.c_str(), e.what());
      zkt::Tell(line);
      return zkt::kExitBadData;
    } catch (const std::bad_alloc&) {
      std::fprintf(stderr, "%s: out of memory\n", where.c_str());
      return zkt::kExitBadData;
    }
    return Flushed(where.c_str(), status);
  }
  return UsageFailure("zkt", "unknown command " + first);
}

}  // namespace

int main(int argc, char** argv) {
  // A file that reaches the size limit (ulimit -f) is a failed write, which
  // the command reports, removing what it had begun.
  runtime::FailWritesPastSizeLimit();
  zkt::UseTerminalCharset();
  try {
    return RunCommand(argc, argv);
  } catch (const std::bad_alloc&) {
    // Even the message of a failure took memory.
    std::fputs("zkt: out of memory\n", stderr);
    return zkt::kExitBadData;
  }
}

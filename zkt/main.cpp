// zkt: the companion tool of titlelist. It shows and builds reference files,
// tells what titlelist would do in a folder, previews its list and turns its
// printer output into a PDF, with titlelist's own record format, loading and
// join.

#include <cstdio>
#include <cstring>
#include <string>

#include "zkt/commands.h"

namespace {

constexpr char kUsage[] = R"(Usage: zkt COMMAND [OPTIONS] [ARGUMENTS]

The companion tool of titlelist, for its reference files and its printout.

Commands:
  dump FILE           show the records of a reference file (--csv for CSV)
  make OUT            build a reference file from CSV on the standard input
  check [DIR]         tell what titlelist would do in a folder, and why a
                      title would not be printed
  list [DIR]          write the list titlelist would print, as UTF-8 text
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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return UsageFailure("zkt", "give a command: dump, make, check, list or pdf");
  std::string first = argv[1];
  if (zkt::IsHelp(first)) {
    std::fputs(kUsage, stdout);
    return zkt::kExitOk;
  }
  if (first == "--version") {
    std::puts("zkt " TITLELIST_VERSION);
    return zkt::kExitOk;
  }
  for (const Command& command : kCommands) {
    if (first != command.name) continue;
    std::string where = std::string("zkt ") + command.name;
    int status;
    try {
      status = command.run(zkt::Args(argv + 2, argv + argc));
    } catch (const zkt::UsageError& e) {
      return UsageFailure(where, e.what());
    } catch (const zkt::DataError& e) {
      std::fprintf(stderr, "%s: %s\n", where.c_str(), e.what());
      return zkt::kExitBadData;
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
      std::fprintf(stderr, "%s: cannot write the output: %s\n", where.c_str(),
                   std::strerror(errno));
      return zkt::kExitBadData;
    }
    return status;
  }
  return UsageFailure("zkt", "unknown command " + first);
}

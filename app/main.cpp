// titlelist: prints the numbered title list from the four reference files in
// the current folder onto the printer LPT1, after the operator confirms.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "app/list_run.h"
#include "app/start_screen.h"
#include "runtime/console.h"
#include "runtime/port.h"
#include "runtime/printer.h"

namespace {

// Around what the help says of the system the program runs on
// (runtime::SystemHelp).
constexpr char kUsageStart[] =
    "Usage: titlelist\n"
    "\n"
    "Prints the title list from KENNUNG.ZKT, NAME.ZKT, BRS.ZKT and VALOREN.ZKT\n"
    "in the current folder onto the printer LPT1. Start it in the folder with\n"
    "the files, switch the printer on, then press Enter to print or Esc to give\n"
    "up.\n"
    "\n";
constexpr char kUsageEnd[] =
    "\n"
    "When something fails, the screen stays silent and one line on standard\n"
    "error says what. 'zkt check' in the folder tells what the files and LPT1\n"
    "will give before you print.\n";

bool Answer(std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
}

constexpr char kPrinterFdOption[] = "--printer-fd";

// A descriptor's number: decimal digits alone, no larger than an int.
bool ParseDescriptor(const char* text, int& fd) {
  long long n = 0;
  if (*text == '\0') return false;
  for (; *text != '\0'; ++text) {
    if (*text < '0' || *text > '9') return false;
    n = n * 10 + (*text - '0');
    if (n > 0x7fffffff) return false;
  }
  fd = static_cast<int>(n);
  return true;
}

// A mistake in the call itself ends the program before it touches anything,
// with 2, as other tools do.
[[noreturn]] void BadUsage(const char* message) {
  std::fprintf(stderr, "titlelist: %s\n", message);
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  // The program itself takes no arguments. The two usual questions are
  // answered, and a program that prints through a print queue may hand the
  // printer over already open. Anything else is passed over, as it always
  // was. A text that could not be written ends with 1, as other tools do.
  runtime::TakeArguments(argc, argv);
  for (int i = 1; i < argc; ++i) {
    bool answered;
    if (runtime::IsHelpOption(argv[i])) {
      answered = Answer(kUsageStart) && Answer(runtime::SystemHelp()) && Answer(kUsageEnd);
    } else if (std::strcmp(argv[i], "--version") == 0) {
      answered = Answer("titlelist " TITLELIST_VERSION "\n");
    } else {
      continue;
    }
    return answered && std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
  }
  for (int i = 1; i < argc; ++i) {
    const size_t option_size = sizeof kPrinterFdOption - 1;
    if (std::strncmp(argv[i], kPrinterFdOption, option_size) != 0) continue;
    const char* value;
    if (argv[i][option_size] == '=') {
      value = argv[i] + option_size + 1;
    } else if (argv[i][option_size] == '\0' && i + 1 < argc) {
      value = argv[++i];
    } else if (argv[i][option_size] == '\0') {
      value = "";
    } else {
      continue;
    }
    int fd;
    if (!ParseDescriptor(value, fd)) {
      BadUsage("--printer-fd needs the number of an open descriptor, as in --printer-fd 3");
    }
    if (!runtime::HandOverPrinter(fd)) {
      BadUsage("--printer-fd is not offered on this system, whose LPT1 is the printer device");
    }
  }

  runtime::StartRuntime();
  app::ShowStartScreen();
  runtime::TellFailureAtPrompt();
  if (app::WaitForDecision() == app::kEnterKey) {
    runtime::EnableInterruptKey();
    app::RunTitleList();
  }
  runtime::EndProgram(0);
}

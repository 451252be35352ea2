// titlelist: prints the numbered title list from the four reference files in
// the current folder onto the printer LPT1, after the operator confirms.

#include <cstdio>
#include <cstring>
#include <string_view>

#include "app/list_run.h"
#include "app/start_screen.h"
#include "runtime/arguments.h"
#include "runtime/console.h"
#include "runtime/runtime.h"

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

}  // namespace

int main(int argc, char** argv) {
  // The program takes no arguments; only the two usual questions are answered.
  // A text that could not be written ends with 1, as other tools do.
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

  runtime::StartRuntime();
  app::ShowStartScreen();
  runtime::TellFailureAtPrompt();
  if (app::WaitForDecision() == app::kEnterKey) {
    runtime::EnableInterruptKey();
    app::RunTitleList();
  }
  runtime::EndProgram(0);
}

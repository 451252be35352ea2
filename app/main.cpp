// titlelist: prints the numbered title list from the four reference files in
// the current folder onto the printer LPT1, after the operator confirms.

#include <cstdio>
#include <cstring>

#include "app/list_run.h"
#include "app/start_screen.h"
#include "runtime/console.h"
#include "runtime/runtime.h"

namespace {

constexpr char kUsage[] =
    "Usage: titlelist\n"
    "\n"
    "Prints the title list from KENNUNG.ZKT, NAME.ZKT, BRS.ZKT and VALOREN.ZKT\n"
    "in the current folder onto the printer LPT1 (a file, device link or named\n"
    "pipe of that name in the current folder). Start it in the folder with the\n"
    "files, switch the printer on, then press Enter to print or Esc to give up.\n"
    "Ctrl-\\ breaks off the program.\n"
    "\n"
    "When something fails, the screen stays silent and one line on standard\n"
    "error says what. 'zkt check' in the folder tells what the files and LPT1\n"
    "will give before you print; 'man titlelist' tells the rest.\n";

}  // namespace

int main(int argc, char** argv) {
  // The program takes no arguments; only the two usual questions are answered.
  // A text that could not be written ends with 1, as other tools do.
  for (int i = 1; i < argc; ++i) {
    const char* answer = nullptr;
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) answer = kUsage;
    if (std::strcmp(argv[i], "--version") == 0) answer = "titlelist " TITLELIST_VERSION "\n";
    if (answer == nullptr) continue;
    std::fputs(answer, stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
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

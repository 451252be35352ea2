#include "app/start_screen.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "runtime/console.h"
#include "runtime/port.h"

namespace app {

// The texts are CP437, as the program has always stored them:
// \x81 is ü, \xE1 is ß, \xAE and \xAF are « and ».

namespace {

// The maker, and the consoles this build is for.
void ShowNotice() {
  constexpr std::string_view kMaker = "(C) TALVORIX - Fassung f\x81r ";
  const std::string_view kind = runtime::ConsoleKind();
  char line[80];
  const size_t kind_size = std::min(kind.size(), sizeof line - kMaker.size());
  std::memcpy(line, kMaker.data(), kMaker.size());
  std::memcpy(line + kMaker.size(), kind.data(), kind_size);
  runtime::ShowLine(std::string_view(line, kMaker.size() + kind_size));
}

}  // namespace

void ShowStartScreen() {
  runtime::ClearScreen();
  runtime::ShowLine("TALVORIX Ausdruck der NRV-Titelliste");
  ShowNotice();
  runtime::ShowLine(
      "Bitte schalten Sie Ihren Drucker ein und dr\x81"
      "cken Sie anschlie\xE1"
      "end");
  runtime::ShowLine(
      "\xAE"
      "Esc\xAF f\x81r Abbruch oder \xAE"
      "Enter\xAF um die Liste zu drucken.");
}

uint8_t WaitForDecision() {
  for (;;) {
    uint8_t key = runtime::ReadKey();
    if (key == kEnterKey || key == kEscKey) return key;
  }
}

}  // namespace app

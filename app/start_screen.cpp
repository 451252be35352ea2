#include "app/start_screen.h"

#include "runtime/console.h"

namespace app {

// The texts are CP437, as the program has always stored them:
// \x81 is ü, \xE1 is ß, \xAE and \xAF are « and ».
void ShowStartScreen() {
  runtime::ClearScreen();
  runtime::ShowLine("TALVORIX Ausdruck der NRV-Titelliste");
  runtime::ShowLine("(C) TALVORIX - Fassung f\x81r Linux-Terminals");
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

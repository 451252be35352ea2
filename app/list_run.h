// The list run, once the operator chose to print: the four tables loaded in
// turn, each announced on the screen first, then "Drucken..." and the
// printout.
#pragma once

namespace app {

void RunTitleList();

}  // namespace app

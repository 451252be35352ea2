// The start screen and the operator's one decision: print the list or give up.
#pragma once

#include <cstdint>

namespace app {

inline constexpr uint8_t kEnterKey = 13;
inline constexpr uint8_t kEscKey = 27;

// Clears the screen and shows the four start lines.
void ShowStartScreen();

// Waits, without a time limit, for Enter or Esc and returns its code; every
// other key is ignored without a sound or a message.
uint8_t WaitForDecision();

}  // namespace app

// The one sticky error indicator shared by every file and device operation.
//
// A failing operation stores its code here, replacing any earlier one. The
// program never reports the code; it only matters whether it is zero: once it
// is set, every later write to the screen or the printer is skipped while the
// program otherwise carries on (see text_output.h).
#pragma once

#include <cstdint>

namespace runtime {

// Codes of our own; all others are errno values of the failed call.
inline constexpr uint16_t kErrorShortRead = 100;  // a read gave fewer whole blocks than asked
inline constexpr uint16_t kErrorFileNotOpen = 103;

uint16_t ErrorStatus();
void SetErrorStatus(uint16_t code);

// Sets the status back to zero. The program itself never does: for it the
// status stays set until it ends. Tests that run several cases in one process
// do, and so does the zkt tool, which judges each file's load on its own.
void ClearErrorStatus();

}  // namespace runtime

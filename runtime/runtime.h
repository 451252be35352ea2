// Bringing the runtime services up, in the order the program relies on.
#pragma once

namespace runtime {

// Puts /dev/null on any of the standard descriptors that is closed, opens the
// terminal (with none, says so on the standard error and exits with status 1
// before any file is touched), sets up the memory failure and the signal
// handlers, takes the stack the program will need (ending as the memory
// failure does where it cannot be had), then opens the printer (a failure
// only sets the error status), and last puts the terminal into raw mode.
void StartRuntime();

}  // namespace runtime

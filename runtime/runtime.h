// Bringing the runtime services up, in the order the program relies on.
#pragma once

namespace runtime {

// Opens the terminal (with none, says so on the standard error and exits
// with status 1 before any file is touched), then the printer (a failure only
// sets the error status), then sets the console up.
void StartRuntime();

}  // namespace runtime

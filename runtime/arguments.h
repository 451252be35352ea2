// The program's command line as the system gives it: its arguments, and the
// ways of asking for the help.
#pragma once

#include <string_view>

namespace runtime {

// Makes `argc` and `argv` the program's arguments in UTF-8. On Windows they
// are taken from the system's wide-character command line, so that a name in
// any script arrives whole whatever the code page (`argv` has them in the
// code page, with '?' for what it lacks); the memory for them is taken once
// and kept (std::bad_alloc when there is none). Elsewhere they are left as
// given, and nothing is taken.
void TakeArguments(int& argc, char**& argv);

// Whether `arg` asks for the help: -h and --help, and on Windows /? as
// well, as its own programs take it.
bool IsHelpOption(std::string_view arg);

}  // namespace runtime

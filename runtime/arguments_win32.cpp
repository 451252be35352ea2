// The command line on Windows: the system's own, in wide characters, split
// as the C runtime splits it, and each argument made UTF-8, in which the
// runtime takes every name (win32_internal.h).

#include "runtime/arguments.h"

#include <string>
#include <vector>

#include "runtime/win32_internal.h"

// After windows.h (in win32_internal.h), which it needs.
#include <shellapi.h>

namespace runtime {

void TakeArguments(int& argc, char**& argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return;
  // Kept to the end, as the C runtime keeps its own.
  static std::vector<std::string> args;
  static std::vector<char*> pointers;
  for (int i = 0; i < count; ++i) args.push_back(Utf8FromWide(wide[i]));
  LocalFree(wide);
  for (std::string& arg : args) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  argc = count;
  argv = pointers.data();
}

bool IsHelpOption(std::string_view arg) {
  return arg == "--help" || arg == "-h" || arg == "/?";
}

}  // namespace runtime

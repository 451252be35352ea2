// Starts a program in this console and raises a console control event in it
// when asked, for the tests that drive titlelist.exe under wine:
//   console_event.exe break|close PROGRAM [ARGUMENTS...]
// The test asks by sending SIGINT to this process alone, which wine hands to
// it as CTRL_C_EVENT. The program then gets CTRL_BREAK_EVENT (break) or
// CTRL_CLOSE_EVENT (close) the way the console delivers every control event
// on Windows: a new thread of the program running kernel32's CtrlRoutine with
// the event. wine's GenerateConsoleCtrlEvent delivers CTRL_C_EVENT only, and
// no key on a terminal is Ctrl-Break to wine. Once the program's handlers
// have returned (or ended it), "console_event: raised" goes to the standard
// error. The exit status is the program's.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// After the system's main header, which it needs.
#include <psapi.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

DWORD g_event = CTRL_BREAK_EVENT;
HANDLE g_program = nullptr;
// Held while an event is raised: a program that the event ends must not take
// this process with it before it has said so.
CRITICAL_SECTION g_raising;

// A line on the standard error, as it is: the C runtime's would end it in
// CR LF.
void Say(const char* line) {
  DWORD written;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), line, static_cast<DWORD>(std::strlen(line)), &written,
            nullptr);
}

void SayFailure(const char* what) {
  char line[160];
  std::snprintf(line, sizeof line, "console_event: %s (error %lu)\n", what, GetLastError());
  Say(line);
}

// `arg` quoted for a command line as the C runtime splits it again.
std::wstring Quoted(const wchar_t* arg) {
  if (*arg != L'\0' && std::wcspbrk(arg, L" \t\"") == nullptr) return arg;
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (const wchar_t* c = arg; *c != L'\0'; ++c) {
    if (*c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled, and the quote escaped.
    out.append(*c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    out += *c;
  }
  out.append(2 * backslashes, L'\\');
  return out + L"\"";
}

// The address of CtrlRoutine in the program: the same offset in the same
// module as in this process, wherever the program has that module loaded.
LPTHREAD_START_ROUTINE CtrlRoutineIn(HANDLE process) {
  FARPROC own = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "CtrlRoutine");
  HMODULE own_module = nullptr;
  wchar_t own_name[MAX_PATH];
  if (own == nullptr ||
      !GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCWSTR>(own), &own_module) ||
      GetModuleBaseNameW(GetCurrentProcess(), own_module, own_name, MAX_PATH) == 0) {
    return nullptr;
  }
  HMODULE modules[512];
  DWORD size = 0;
  if (!EnumProcessModules(process, modules, sizeof modules, &size)) return nullptr;
  for (DWORD i = 0; i < size / sizeof modules[0] && i < 512; ++i) {
    wchar_t name[MAX_PATH];
    if (GetModuleBaseNameW(process, modules[i], name, MAX_PATH) == 0) continue;
    if (_wcsicmp(name, own_name) != 0) continue;
    const auto offset = reinterpret_cast<uintptr_t>(own) - reinterpret_cast<uintptr_t>(own_module);
    return reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<uintptr_t>(modules[i]) +
                                                    offset);
  }
  return nullptr;
}

void Raise() {
  LPTHREAD_START_ROUTINE routine = CtrlRoutineIn(g_program);
  if (routine == nullptr) {
    SayFailure("CtrlRoutine not found in the program");
    return;
  }
  HANDLE thread =
      CreateRemoteThread(g_program, nullptr, 0, routine,
                         reinterpret_cast<void*>(static_cast<uintptr_t>(g_event)), 0, nullptr);
  if (thread == nullptr) {
    SayFailure("no thread could be started in the program");
    return;
  }
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  Say("console_event: raised\n");
}

BOOL WINAPI OnControlEvent(DWORD event) {
  if (event != CTRL_C_EVENT) return TRUE;
  EnterCriticalSection(&g_raising);
  Raise();
  LeaveCriticalSection(&g_raising);
  return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3 || (std::wcscmp(argv[1], L"break") != 0 && std::wcscmp(argv[1], L"close") != 0)) {
    Say("usage: console_event.exe break|close PROGRAM [ARGUMENTS...]\n");
    return 2;
  }
  g_event = std::wcscmp(argv[1], L"break") == 0 ? CTRL_BREAK_EVENT : CTRL_CLOSE_EVENT;
  std::wstring command_line = Quoted(argv[2]);
  for (int i = 3; i < argc; ++i) command_line += L" " + Quoted(argv[i]);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  // The same console, and the same standard handles.
  if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &started)) {
    SayFailure("the program could not be started");
    return 127;
  }
  CloseHandle(started.hThread);
  g_program = started.hProcess;
  InitializeCriticalSection(&g_raising);
  SetConsoleCtrlHandler(OnControlEvent, TRUE);

  DWORD status = 1;
  WaitForSingleObject(started.hProcess, INFINITE);
  GetExitCodeProcess(started.hProcess, &status);
  EnterCriticalSection(&g_raising);
  return static_cast<int>(status);
}

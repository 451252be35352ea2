// The process and its command line on Windows, and what the runtime's
// Windows files share (internal.h). The command line is the system's own, in
// wide characters, split as the C runtime splits it, each argument made
// UTF-8; a path has '\' or '/' between its folders and may start with a
// drive, a letter and a colon ("C:", where "C:NAME.ZKT" is NAME.ZKT in that
// drive's current folder).

#include <errno.h>
#include <string.h>

#include <vector>

#include "runtime/win32/internal.h"

// After windows.h (in internal.h), which it needs.
#include <shellapi.h>

// The start of the program's image, provided by the linker.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace runtime {

const char* ErrorDescription(int code) {
  // The errno values the runtime reports, in the words the program uses on
  // every system, so that a failure reads the same everywhere; the C
  // runtime's own table for the rest.
  switch (code) {
    case ENOENT:
      return "No such file or directory";
    case EACCES:
      return "Permission denied";
    case EISDIR:
      return "Is a directory";
    case ENOSPC:
      return "No space left on device";
    case EPIPE:
      return "Broken pipe";
    case EIO:
      return "Input/output error";
    case ENOMEM:
      return "Cannot allocate memory";
    case ENODEV:
      return "No such device";
    case ENXIO:
      return "No such device or address";
    case EBUSY:
      // A sharing violation: a program that has the file or the device
      // open lets no other read or write it meanwhile.
      return "in use by another program";
    case EEXIST:
      return "File exists";
    case EINVAL:
      return "Invalid argument";
    case EROFS:
      return "Read-only file system";
    case EAGAIN:
      return "Resource temporarily unavailable";
    case ENAMETOOLONG:
      return "File name too long";
    default:
      break;
  }
  if (code > 0 && code < _sys_nerr) return _sys_errlist[code];
  return "unknown error";
}

uintptr_t ImageStart() {
  return reinterpret_cast<uintptr_t>(&__ImageBase);
}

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

bool IsPathSeparator(char c) {
  return c == '\\' || c == '/';
}

size_t DriveLength(std::string_view path) {
  const bool letter = path.size() >= 2 &&
                      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  return letter && path[1] == ':' ? 2 : 0;
}

// As _exit does elsewhere: nothing of the C runtime's is run on the way, as
// another thread may have been stopped in the middle of it (a control
// event's handler ends the program from a thread of its own).
void EndProcess(int status) {
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
  ExitProcess(static_cast<UINT>(status));  // not reached
}

// ---- What the Windows files share (internal.h) ------------------------------

bool WideName(const char* name, wchar_t (&wide)[kFileNameSize]) {
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, wide, kFileNameSize) > 0;
}

void NarrowName(const wchar_t* wide, char (&name)[kFileNameSize]) {
  if (WideCharToMultiByte(CP_UTF8, 0, wide, -1, name, kFileNameSize, nullptr, nullptr) <= 0) {
    name[0] = '\0';
  }
}

std::string Utf8FromWide(const wchar_t* wide) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string text(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
  text.pop_back();  // the terminating zero
  return text;
}

int ErrnoFromSystem(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_DRIVE:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_NETWORK_ACCESS_DENIED:
      return EACCES;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
      return ENOSPC;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
    case ERROR_PIPE_NOT_CONNECTED:
      return EPIPE;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_BUSY:
    case ERROR_PIPE_BUSY:
      return EBUSY;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_DEV_NOT_EXIST:
    case ERROR_BAD_UNIT:
    case ERROR_NOT_READY:
      return ENODEV;
    case ERROR_INVALID_PARAMETER:
      return EINVAL;
    default:
      return EIO;
  }
}

HANDLE OpenExisting(const char* name, DWORD access, DWORD& error, DWORD flags) {
  wchar_t wide[kFileNameSize];
  if (!WideName(name, wide)) {
    error = ERROR_INVALID_NAME;
    return INVALID_HANDLE_VALUE;
  }
  HANDLE handle = CreateFileW(wide, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, flags, nullptr);
  error = handle == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
  return handle;
}

FileKind KindOfHandle(HANDLE handle) {
  switch (GetFileType(handle)) {
    case FILE_TYPE_DISK:
      return FileKind::kFile;
    case FILE_TYPE_CHAR:
      return FileKind::kCharacterDevice;
    case FILE_TYPE_PIPE:
      return FileKind::kNamedPipe;
    default:
      return FileKind::kNone;
  }
}

bool IsFolder(const char* name) {
  FileKind kind;
  return FindKind(name, kind) == 0 && kind == FileKind::kFolder;
}

}  // namespace runtime

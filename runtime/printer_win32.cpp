// Opening the printer on Windows: LPT1 is the system's own printer device in
// every folder (a parallel port, or a network printer mapped onto it with
// "net use LPT1: \\server\queue"), never a file in the current one.

#include "runtime/printer.h"

#include <errno.h>
#include <fcntl.h>
#include <io.h>

#include "runtime/system_internal.h"
#include "runtime/win32_internal.h"

namespace runtime {

namespace {

// Why the device cannot be opened where the system's words would mislead:
// a device that is not there is no missing file.
const char* DeviceReason(DWORD error) {
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
    return "the system has no printer port of that name, and no printer is mapped onto it";
  }
  return nullptr;
}

}  // namespace

int OpenPrinterDevice(const char* name, int& fd, const char** reason) {
  fd = -1;
  if (reason != nullptr) *reason = nullptr;
  wchar_t wide[kFileNameSize];
  if (!WideName(name, wide)) return ENOENT;
  HANDLE handle = CreateFileW(wide, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (reason != nullptr) *reason = DeviceReason(error);
    return ErrnoFromSystem(error);
  }
  // A file where the name leads to one collects the printout: earlier
  // printouts are kept, as on every other system.
  if (KindOfHandle(handle) == FileKind::kFile) {
    LARGE_INTEGER end{};
    SetFilePointerEx(handle, end, nullptr, FILE_END);
  }
  fd = DescriptorForHandle(handle, _O_WRONLY);
  return fd < 0 ? EMFILE : 0;
}

// LPT1 is the system's device here, and no wrapper stands between the
// program and a print queue: nothing is handed over.
bool PrinterHandOverOffered() {
  return false;
}

int CheckPrinterDescriptor(int, const char**) {
  return EBADF;
}

PrinterForecast ForecastPrinter(const char* name) {
  PrinterForecast f;
  f.device = true;
  wchar_t wide[kFileNameSize];
  if (!WideName(name, wide)) {
    f.error = ENOENT;
    return f;
  }
  // Asked for no access at all, the system tells what the name leads to
  // without opening the device for writing: nothing reaches a printer.
  HANDLE handle = CreateFileW(wide, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    f.error = ErrnoFromSystem(GetLastError());
    return f;
  }
  // What the system cannot name is taken for the device LPT1 always is.
  const FileKind kind = KindOfHandle(handle);
  f.target = kind == FileKind::kNone ? FileKind::kCharacterDevice : kind;
  LARGE_INTEGER size{};
  if (kind == FileKind::kFile && GetFileSizeEx(handle, &size)) {
    f.target_size = static_cast<uint64_t>(size.QuadPart);
  }
  CloseHandle(handle);
  f.entry = f.target;
  f.outcome = PrinterOutcome::kOpened;
  return f;
}

}  // namespace runtime

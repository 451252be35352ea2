// Opening the printer on Windows: LPT1 is the system's own printer device in
// every folder (a parallel port, or a network printer mapped onto it with
// "net use LPT1: \\server\queue"), never a file in the current one.

#include <errno.h>

#include "runtime/win32/internal.h"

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

int OpenPrinterDevice(const char* name, FileHandle& file, const char** reason) {
  file = kNoFile;
  if (reason != nullptr) *reason = nullptr;
  DWORD error;
  HANDLE handle = OpenExisting(name, GENERIC_WRITE, error);
  if (handle == INVALID_HANDLE_VALUE) {
    if (reason != nullptr) *reason = DeviceReason(error);
    return ErrnoFromSystem(error);
  }
  // A file where the name leads to one collects the printout: earlier
  // printouts are kept, as on every other system.
  if (KindOfHandle(handle) == FileKind::kFile) {
    LARGE_INTEGER end{};
    SetFilePointerEx(handle, end, nullptr, FILE_END);
  }
  file = AsFileHandle(handle);
  return 0;
}

PrinterForecast ForecastPrinter(const char* name) {
  PrinterForecast f;
  f.device = true;
  // Asked for no access at all, the system tells what the name leads to
  // without opening the device for writing: nothing reaches a printer.
  DWORD error;
  HANDLE handle = OpenExisting(name, 0, error);
  if (handle == INVALID_HANDLE_VALUE) {
    f.error = ErrnoFromSystem(error);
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

// LPT1 is the system's device here, and no wrapper stands between the
// program and a print queue: nothing is handed over.
bool PrinterHandOverOffered() {
  return false;
}

int CheckPrinterDescriptor(FileHandle, const char**) {
  return EBADF;
}

}  // namespace runtime

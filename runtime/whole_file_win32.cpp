// Files read and written whole on Windows.

#include "runtime/whole_file.h"

#include <errno.h>
#include <fcntl.h>
#include <io.h>

#include <cwchar>

#include "runtime/error_status.h"
#include "runtime/text_output.h"
#include "runtime/win32_internal.h"

namespace runtime {
int ReadWholeFile(const char* path, size_t limit, std::string& bytes, WholeFileFacts& facts) {
  wchar_t wide[kFileNameSize];
  if (!WideName(path, wide)) return ENOENT;
  if (IsFolder(wide)) {
    facts.kind = FileKind::kFolder;
    return kErrorNotAFile;
  }
  HANDLE handle = CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return ErrnoFromSystem(GetLastError());
  // A device's name (CON, LPT1, ...) opens the device itself, whatever the
  // folder holds: it is never read.
  FileKind kind = KindOfHandle(handle);
  LARGE_INTEGER size{};
  int error = 0;
  if (kind != FileKind::kFile) {
    facts.kind = kind;
    error = kErrorNotAFile;
  } else if (!GetFileSizeEx(handle, &size)) {
    error = ErrnoFromSystem(GetLastError());
  } else if (static_cast<uint64_t>(size.QuadPart) > limit) {
    facts.size = static_cast<uint64_t>(size.QuadPart);
    error = kErrorTooLarge;
  }
  if (error != 0) {
    CloseHandle(handle);
    return error;
  }
  int fd = DescriptorForHandle(handle, _O_RDONLY);
  if (fd < 0) return EMFILE;
  error = ReadWholeStream(fd, limit, bytes);
  _close(fd);
  return error;
}

int WriteFileAtomically(const char* path, const void* data, size_t size, WholeFileFacts& facts) {
  wchar_t wide[kFileNameSize];
  if (!WideName(path, wide)) return ENOENT;
  // Only a file is replaced: a move over a folder or a device would fail or
  // put a file where something else belongs.
  if (IsFolder(wide)) {
    facts.kind = FileKind::kFolder;
    return kErrorNotAFile;
  }

  // "NAME.XXXXXX.tmp" beside NAME, made new, never an existing one.
  wchar_t temp[kFileNameSize];
  HANDLE handle = INVALID_HANDLE_VALUE;
  DWORD error = ERROR_FILE_EXISTS;
  for (unsigned attempt = 0; attempt < 100 && error == ERROR_FILE_EXISTS; ++attempt) {
    unsigned tag = (GetCurrentProcessId() * 7919u + GetTickCount() + attempt * 104729u) % 1000000u;
    int length = std::swprintf(temp, kFileNameSize, L"%ls.%06u.tmp", wide, tag);
    if (length < 0) {
      facts.making_temporary = true;
      return ENAMETOOLONG;
    }
    handle =
        CreateFileW(temp, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    error = handle == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
  }
  if (handle == INVALID_HANDLE_VALUE) {
    facts.making_temporary = true;
    return ErrnoFromSystem(error);
  }
  if (KindOfHandle(handle) != FileKind::kFile) {
    // The name was a device's: nothing was made.
    CloseHandle(handle);
    facts.kind = FileKind::kCharacterDevice;
    return kErrorNotAFile;
  }
  int fd = DescriptorForHandle(handle, _O_WRONLY);
  if (fd < 0) {
    DeleteFileW(temp);
    return EMFILE;
  }
  int result = WriteAll(fd, data, size);
  if (result == 0 && !FlushFileBuffers(handle)) result = ErrnoFromSystem(GetLastError());
  if (_close(fd) != 0 && result == 0) result = EIO;
  if (result == 0 && !MoveFileExW(temp, wide, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    result = ErrnoFromSystem(GetLastError());
  }
  if (result != 0) DeleteFileW(temp);
  return result;
}

// Windows has no limit on a file's size that ends a process.
void FailWritesPastSizeLimit() {}

}  // namespace runtime

// Reading files on Windows, where names ignore case already.

#include <errno.h>
#include <fcntl.h>

#include <cstdio>

#include "runtime/file_internal.h"
#include "runtime/win32_internal.h"

namespace runtime {

int OpenFileToRead(const char* name, char (&entry)[kFileNameSize], int& fd, uint64_t& size,
                   FileKind& kind) {
  std::snprintf(entry, sizeof entry, "%s", name);
  wchar_t wide[kFileNameSize];
  if (!WideName(name, wide)) return ENOENT;
  // Shared with writers, as a file another program has open is read on
  // every other system too.
  HANDLE handle = CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    if (IsFolder(wide)) {
      kind = FileKind::kFolder;
      return EISDIR;
    }
    // Names ignore case here already: nothing of the name in any case.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) entry[0] = '\0';
    return ErrnoFromSystem(error);
  }
  // A device's name (CON, LPT1, ...) opens the device, whatever the folder
  // holds.
  const FileKind found = KindOfHandle(handle);
  LARGE_INTEGER bytes{};
  if (found != FileKind::kFile || !GetFileSizeEx(handle, &bytes)) {
    kind = found == FileKind::kFile ? FileKind::kNone : found;
    CloseHandle(handle);
    return ENOENT;
  }
  fd = DescriptorForHandle(handle, _O_RDONLY);
  if (fd < 0) return EMFILE;
  size = static_cast<uint64_t>(bytes.QuadPart);
  return 0;
}

int SizeOfFile(int fd, uint64_t& size) {
  LARGE_INTEGER bytes{};
  if (!GetFileSizeEx(HandleOf(fd), &bytes)) return ErrnoFromSystem(GetLastError());
  size = static_cast<uint64_t>(bytes.QuadPart);
  return 0;
}

int ReadSome(int fd, void* dest, size_t size, size_t& got) {
  DWORD piece = size < 0x40000000 ? static_cast<DWORD>(size) : 0x40000000;
  DWORD n = 0;
  got = 0;
  if (!ReadFile(HandleOf(fd), dest, piece, &n, nullptr)) {
    DWORD error = GetLastError();
    // The writer of a pipe closing it is the end of what it writes.
    return error == ERROR_BROKEN_PIPE ? 0 : ErrnoFromSystem(error);
  }
  got = n;
  return 0;
}

}  // namespace runtime

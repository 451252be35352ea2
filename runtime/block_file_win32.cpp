// Reading a file by blocks on Windows, where names ignore case already.

#include "runtime/block_file.h"

#include <errno.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "runtime/error_status.h"
#include "runtime/win32_internal.h"

namespace runtime {
namespace {

uint16_t Fail(const BlockFile& file, int error, const char* operation,
              const char* reason = nullptr) {
  uint16_t code = static_cast<uint16_t>(error);
  SetErrorStatus(code, file.name, operation, reason);
  return code;
}

// What a handle that is not a disk file leads to, where the code of a
// missing file would mislead: "it is a named pipe, not a file". The error
// status keeps the text to the end, so each kind's is made once, here.
const char* NotAFileReason(DWORD type) {
  const FileKind kind = type == FILE_TYPE_CHAR   ? FileKind::kCharacterDevice
                        : type == FILE_TYPE_PIPE ? FileKind::kNamedPipe
                                                 : FileKind::kNone;
  if (kind == FileKind::kNone) return nullptr;
  static char reasons[static_cast<int>(FileKind::kSocket) + 1][48];
  char* reason = reasons[static_cast<int>(kind)];
  if (reason[0] == '\0') {
    std::snprintf(reason, sizeof reasons[0], "it is %s, not a file", KindInWords(kind));
  }
  return reason;
}

}  // namespace

uint16_t OpenBlockFile(BlockFile& file, const char* name, size_t block_size) {
  if (file.fd >= 0) CloseBlockFile(file);
  file.name = name;
  file.size = 0;
  std::snprintf(file.entry, sizeof file.entry, "%s", name);
  wchar_t wide[kFileNameSize];
  if (!WideName(name, wide)) return Fail(file, ENOENT, "opened");
  // Shared with writers, as a file another program has open is read on
  // every other system too.
  HANDLE handle = CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    DWORD attributes = GetFileAttributesW(wide);
    bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    return Fail(file, folder ? EISDIR : ErrnoFromSystem(error), "opened");
  }
  DWORD type = GetFileType(handle);
  LARGE_INTEGER size{};
  if (type != FILE_TYPE_DISK || !GetFileSizeEx(handle, &size)) {
    CloseHandle(handle);
    return Fail(file, ENOENT, "opened", NotAFileReason(type));
  }
  int fd = DescriptorForHandle(handle, _O_RDONLY);
  if (fd < 0) return Fail(file, EMFILE, "opened");
  file.fd = fd;
  file.block_size = block_size;
  file.size = static_cast<uint64_t>(size.QuadPart);
  return 0;
}

uint16_t BlockFileSize(BlockFile& file, size_t& blocks) {
  blocks = 0;
  if (file.fd < 0) return Fail(file, kErrorFileNotOpen, "sized");
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(HandleOf(file.fd), &size)) {
    return Fail(file, ErrnoFromSystem(GetLastError()), "sized");
  }
  file.size = static_cast<uint64_t>(size.QuadPart);
  blocks = static_cast<size_t>(file.size / file.block_size);
  return 0;
}

uint16_t ReadBlocks(BlockFile& file, void* dest, size_t blocks, size_t* bytes_read) {
  size_t unused;
  size_t& got = bytes_read != nullptr ? *bytes_read : unused;
  got = 0;
  if (file.fd < 0) return Fail(file, kErrorFileNotOpen, "read");
  auto* p = static_cast<uint8_t*>(dest);
  size_t wanted = blocks * file.block_size;
  HANDLE handle = HandleOf(file.fd);
  while (got < wanted) {
    size_t left = wanted - got;
    DWORD piece = left < 0x40000000 ? static_cast<DWORD>(left) : 0x40000000;
    DWORD n = 0;
    if (!ReadFile(handle, p + got, piece, &n, nullptr)) {
      return Fail(file, ErrnoFromSystem(GetLastError()), "read");
    }
    if (n == 0) break;
    got += n;
  }
  return got < wanted ? Fail(file, kErrorShortRead, "read whole") : 0;
}

uint16_t CloseBlockFile(BlockFile& file) {
  if (file.fd < 0) return Fail(file, kErrorFileNotOpen, "closed");
  int result = _close(file.fd);
  file.fd = -1;
  return result != 0 ? Fail(file, EIO, "closed") : 0;
}

}  // namespace runtime

// Files read and written on Windows, where names ignore case already. A
// console takes text, not bytes: what goes to one is UTF-8 (the screen's
// text, and the program's messages) and is written as the console's own wide
// characters, so that umlauts, "ß" and the guillemets show right whatever
// code page the console is set to.

#include <errno.h>

#include <cstdint>
#include <cwchar>

#include "runtime/error_status.h"
#include "runtime/win32/internal.h"

namespace runtime {
namespace {

// The most bytes one call of the system reads or writes.
constexpr size_t kLargestPiece = 0x40000000;

// How many of the bytes at `p` (more than `piece` of them) to convert at
// once: at most `piece`, ending before a character's continuation bytes.
size_t PieceOfWholeCharacters(const uint8_t* p, size_t piece) {
  size_t n = piece;
  while (n > 0 && (p[n] & 0xC0) == 0x80) --n;
  return n > 0 ? n : piece;  // not UTF-8 at all: taken as it is
}

int WriteToConsole(HANDLE console, const uint8_t* p, size_t size) {
  while (size > 0) {
    constexpr size_t kPiece = 512;
    size_t n = size <= kPiece ? size : PieceOfWholeCharacters(p, kPiece);
    wchar_t wide[kPiece];
    int count = MultiByteToWideChar(CP_UTF8, 0, reinterpret_cast<const char*>(p),
                                    static_cast<int>(n), wide, kPiece);
    DWORD written = 0;
    for (int at = 0; at < count; at += static_cast<int>(written)) {
      if (!WriteConsoleW(console, wide + at, static_cast<DWORD>(count - at), &written, nullptr) ||
          written == 0) {
        return ErrnoFromSystem(GetLastError());
      }
    }
    p += n;
    size -= n;
  }
  return 0;
}

// "NAME.XXXXXX.tmp" beside NAME, made new, never an existing one, into
// `temp`. Returns its handle, or INVALID_HANDLE_VALUE with the errno.
HANDLE MakeTemporaryFile(const wchar_t* wide, wchar_t (&temp)[kFileNameSize], int& error) {
  DWORD system_error = ERROR_FILE_EXISTS;
  HANDLE handle = INVALID_HANDLE_VALUE;
  for (unsigned attempt = 0; attempt < 100 && system_error == ERROR_FILE_EXISTS; ++attempt) {
    unsigned tag = (GetCurrentProcessId() * 7919u + GetTickCount() + attempt * 104729u) % 1000000u;
    if (std::swprintf(temp, kFileNameSize, L"%ls.%06u.tmp", wide, tag) < 0) {
      error = ENAMETOOLONG;
      return INVALID_HANDLE_VALUE;
    }
    handle =
        CreateFileW(temp, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    system_error = handle == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
  }
  if (handle == INVALID_HANDLE_VALUE) error = ErrnoFromSystem(system_error);
  return handle;
}

}  // namespace

FileHandle StandardInput() {
  return AsFileHandle(GetStdHandle(STD_INPUT_HANDLE));
}

FileHandle StandardOutput() {
  return AsFileHandle(GetStdHandle(STD_OUTPUT_HANDLE));
}

FileHandle StandardError() {
  return AsFileHandle(GetStdHandle(STD_ERROR_HANDLE));
}

// A character device, as the C runtime's own test takes it.
bool IsTerminal(FileHandle file) {
  return GetFileType(AsHandle(file)) == FILE_TYPE_CHAR;
}

int OpenToRead(const char* name, FileHandle& file, uint64_t& size, FileKind& kind) {
  file = kNoFile;
  if (IsFolder(name)) {
    kind = FileKind::kFolder;
    return kErrorNotAFile;
  }
  DWORD system_error;
  HANDLE handle = OpenExisting(name, GENERIC_READ, system_error);
  if (handle == INVALID_HANDLE_VALUE) return ErrnoFromSystem(system_error);
  const FileKind found = KindOfHandle(handle);
  LARGE_INTEGER bytes{};
  int error = 0;
  if (found != FileKind::kFile) {
    kind = found;
    error = kErrorNotAFile;
  } else if (!GetFileSizeEx(handle, &bytes)) {
    error = ErrnoFromSystem(GetLastError());
  }
  if (error != 0) {
    CloseHandle(handle);
    return error;
  }
  file = AsFileHandle(handle);
  size = static_cast<uint64_t>(bytes.QuadPart);
  return 0;
}

void FindIgnoringCase(const char*, char (&entry)[kFileNameSize]) {
  entry[0] = '\0';
}

int SizeOfFile(FileHandle file, uint64_t& size) {
  LARGE_INTEGER bytes{};
  if (!GetFileSizeEx(AsHandle(file), &bytes)) return ErrnoFromSystem(GetLastError());
  size = static_cast<uint64_t>(bytes.QuadPart);
  return 0;
}

int ReadSome(FileHandle file, void* dest, size_t size, size_t& got) {
  DWORD piece = static_cast<DWORD>(size < kLargestPiece ? size : kLargestPiece);
  DWORD n = 0;
  got = 0;
  if (!ReadFile(AsHandle(file), dest, piece, &n, nullptr)) {
    DWORD error = GetLastError();
    // The writer of a pipe closing it is the end of what it writes.
    return error == ERROR_BROKEN_PIPE ? 0 : ErrnoFromSystem(error);
  }
  got = n;
  return 0;
}

int WriteAll(FileHandle file, const void* data, size_t size) {
  HANDLE handle = AsHandle(file);
  auto* p = static_cast<const uint8_t*>(data);
  DWORD mode;
  if (GetConsoleMode(handle, &mode)) return WriteToConsole(handle, p, size);
  while (size > 0) {
    DWORD piece = static_cast<DWORD>(size < kLargestPiece ? size : kLargestPiece);
    DWORD written = 0;
    if (!WriteFile(handle, p, piece, &written, nullptr)) return ErrnoFromSystem(GetLastError());
    if (written == 0) return EIO;
    p += written;
    size -= written;
  }
  return 0;
}

int CloseFile(FileHandle file) {
  return CloseHandle(AsHandle(file)) ? 0 : ErrnoFromSystem(GetLastError());
}

int WriteFileAtomically(const char* path, const void* data, size_t size, WholeFileFacts& facts) {
  wchar_t wide[kFileNameSize];
  if (!WideName(path, wide)) return ENOENT;
  // Only a file is replaced: a move over a folder or a device would fail or
  // put a file where something else belongs.
  if (IsFolder(path)) {
    facts.kind = FileKind::kFolder;
    return kErrorNotAFile;
  }
  wchar_t temp[kFileNameSize];
  int error = 0;
  HANDLE handle = MakeTemporaryFile(wide, temp, error);
  if (handle == INVALID_HANDLE_VALUE) {
    facts.making_temporary = true;
    return error;
  }
  if (KindOfHandle(handle) != FileKind::kFile) {
    // The name was a device's: nothing was made.
    CloseHandle(handle);
    facts.kind = FileKind::kCharacterDevice;
    return kErrorNotAFile;
  }
  error = WriteAll(AsFileHandle(handle), data, size);
  if (error == 0 && !FlushFileBuffers(handle)) error = ErrnoFromSystem(GetLastError());
  if (!CloseHandle(handle) && error == 0) error = ErrnoFromSystem(GetLastError());
  if (error == 0 && !MoveFileExW(temp, wide, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = ErrnoFromSystem(GetLastError());
  }
  if (error != 0) DeleteFileW(temp);
  return error;
}

// Windows has no limit on a file's size that ends a process.
void FailWritesPastSizeLimit() {}

}  // namespace runtime

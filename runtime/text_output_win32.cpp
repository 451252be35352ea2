// Writing to a descriptor on Windows. A console takes text, not bytes: what
// goes to one is UTF-8 (the screen's text, and the program's messages) and
// is written as the console's own wide characters, so that umlauts, "ß" and
// the guillemets show right whatever code page the console is set to.

#include "runtime/text_output.h"

#include <errno.h>
#include <io.h>

#include <cstdint>

#include "runtime/win32_internal.h"

namespace runtime {
namespace {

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

}  // namespace

int WriteAll(int fd, const void* data, size_t size) {
  HANDLE handle = HandleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) return EBADF;
  auto* p = static_cast<const uint8_t*>(data);
  DWORD mode;
  if (GetConsoleMode(handle, &mode)) return WriteToConsole(handle, p, size);
  while (size > 0) {
    DWORD piece = size < 0x40000000 ? static_cast<DWORD>(size) : 0x40000000;
    DWORD written = 0;
    if (!WriteFile(handle, p, piece, &written, nullptr)) return ErrnoFromSystem(GetLastError());
    if (written == 0) return EIO;
    p += written;
    size -= written;
  }
  return 0;
}

int CloseDescriptor(int fd) {
  return _close(fd) == 0 ? 0 : EBADF;
}

}  // namespace runtime

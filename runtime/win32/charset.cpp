// Text for a person on Windows. The console takes wide characters (see
// WriteAll), whatever its code page: no converter is needed for it. Text
// that goes into a pipe or a file while the program has a console is made
// the console's output code page, as the programs that show it there read
// it; the system's own best fit gives the stand-ins ("?" where it has none).

#include <algorithm>

#include "runtime/win32/internal.h"

namespace runtime {

struct CharsetConverter {
  UINT code_page;
};

CharsetConverter* ConverterForTerminal() {
  return nullptr;
}

CharsetConverter* ConverterForReader(FileHandle file) {
  DWORD mode;
  if (GetConsoleMode(AsHandle(file), &mode)) return nullptr;
  // 0 without a console.
  const UINT code_page = GetConsoleOutputCP();
  if (code_page == 0 || code_page == CP_UTF8) return nullptr;
  // One console, one code page: taken once, kept until the end.
  static CharsetConverter converter{code_page};
  return &converter;
}

namespace {

bool IsContinuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

size_t ConvertForTerminal(CharsetConverter* converter, std::string_view& in, char* out,
                          size_t room) {
  // A piece of whole characters, small enough that it fits even where the
  // code page takes four bytes for one; at least one character (`room` has
  // the bytes of any).
  constexpr size_t kPiece = 256;
  size_t n = std::min({in.size(), room / 4, kPiece});
  while (n > 0 && n < in.size() && IsContinuation(in[n])) --n;
  if (n == 0) {
    n = 1;
    while (n < in.size() && IsContinuation(in[n])) ++n;
  }
  wchar_t wide[kPiece];
  const int count = MultiByteToWideChar(CP_UTF8, 0, in.data(), static_cast<int>(n), wide,
                                        static_cast<int>(kPiece));
  in.remove_prefix(n);
  const int written = WideCharToMultiByte(converter->code_page, 0, wide, count, out,
                                          static_cast<int>(room), nullptr, nullptr);
  return written > 0 ? static_cast<size_t>(written) : 0;
}

}  // namespace runtime

#include "runtime/text_output.h"

#include <cstring>

#include "runtime/cp437.h"
#include "runtime/error_status.h"

namespace runtime {
namespace {

constexpr uint8_t kLineEnd[] = {0x0D, 0x0A};

// Returns false when the hand-over failed.
bool HandOver(TextOutput& out) {
  size_t size = out.used;
  out.used = 0;
  if (size == 0) return true;
  int error;
  if (out.convert_to_utf8) {
    char utf8[kTextBufferSize * 3];
    size_t utf8_size = Cp437ToUtf8(out.buffer, size, utf8);
    if (out.to_charset == nullptr) {
      error = WriteAll(out.handle, utf8, utf8_size);
    } else {
      // Transliteration may turn a character into a few ("<<" for one), so
      // the rest goes in a further piece should one not hold it all.
      std::string_view in(utf8, utf8_size);
      error = 0;
      while (!in.empty() && error == 0) {
        char converted[kTextBufferSize * 8];
        size_t size = ConvertForTerminal(out.to_charset, in, converted, sizeof converted);
        error = WriteAll(out.handle, converted, size);
      }
    }
  } else {
    error = WriteAll(out.handle, out.buffer, size);
  }
  if (error == 0) return true;
  SetErrorStatus(static_cast<uint16_t>(error), out.name, "written");
  return false;
}

// Buffers bytes, handing over each time the buffer fills. The error status is
// tested only at the start of a write: a hand-over that fails in the middle
// of one loses its own bytes, and the rest of that write still goes on.
void Put(TextOutput& out, const uint8_t* bytes, size_t size) {
  while (size > 0) {
    size_t room = kTextBufferSize - out.used;
    size_t n = size < room ? size : room;
    std::memcpy(out.buffer + out.used, bytes, n);
    out.used += n;
    bytes += n;
    size -= n;
    if (out.used == kTextBufferSize) HandOver(out);
  }
}

}  // namespace

void WriteChars(TextOutput& out, std::string_view chars) {
  if (ErrorStatus() != 0) return;
  Put(out, reinterpret_cast<const uint8_t*>(chars.data()), chars.size());
}

bool EndLine(TextOutput& out) {
  if (ErrorStatus() != 0) return false;
  Put(out, kLineEnd, sizeof kLineEnd);
  if (HandOver(out) && ErrorStatus() == 0) ++out.lines;
  return true;
}

void ShowAgain(TextOutput& out, std::string_view chars) {
  Put(out, reinterpret_cast<const uint8_t*>(chars.data()), chars.size());
  Put(out, kLineEnd, sizeof kLineEnd);
  HandOver(out);
}

void FlushTextOutput(TextOutput& out) {
  HandOver(out);
}

}  // namespace runtime

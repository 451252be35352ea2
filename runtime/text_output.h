// Text outputs: the screen and the printer are written the same way, some
// characters at a time, and handed to their device through a buffer of 128
// bytes.
//
// A write that fills the buffer hands its 128 bytes over at once, and every
// line end hands over whatever the buffer holds, so a line of up to 128 bytes
// (line end included) reaches the device in one piece. A hand-over empties
// the buffer whatever its outcome; a failed one sets the error status and its
// bytes are lost.
//
// While the error status is non-zero every write and every line end does
// nothing at all. The test is made at the start of each write and each line
// end, never in its middle: after a hand-over that failed, the rest of that
// write still fills the buffer and is handed over when it fills it again,
// and a line end that began with the status clear still hands over what the
// buffer holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runtime/port.h"

namespace runtime {

inline constexpr size_t kTextBufferSize = 128;

struct TextOutput {
  const char* name = "the screen";  // for the failure report
  FileHandle handle = kNoFile;
  // The screen shows CP437 in the terminal's character set: UTF-8, or, where
  // `to_charset` is open, UTF-8 converted onwards by it. The printer gets the
  // bytes exactly as written.
  bool convert_to_utf8 = false;
  CharsetConverter* to_charset = nullptr;
  uint8_t buffer[kTextBufferSize] = {};
  size_t used = 0;
  size_t lines = 0;  // lines whose line end went out whole
};

void WriteChars(TextOutput& out, std::string_view chars);
// Writes CR LF and hands the buffer over. Returns false when the error status
// made it do nothing.
bool EndLine(TextOutput& out);
// Writes `chars` and CR LF, and hands them over, whatever the error status:
// for lines shown before, shown again on a screen that was written over.
// They count as no new line.
void ShowAgain(TextOutput& out, std::string_view chars);
// Hands over whatever the buffer holds (when the output is closed).
void FlushTextOutput(TextOutput& out);

}  // namespace runtime

// What zkt writes: text for a person in the terminal's character set and
// data for programs as it is, on the standard output through a buffer of its
// own, and messages on the standard error at once. Every byte goes out
// through the runtime's WriteAll, so a write that fails is caught in one
// place: the first failure on the standard output is kept for the exit
// status, and what would follow it is dropped.
#pragma once

#include <cstddef>
#include <string_view>

#include "runtime/port.h"

namespace zkt {

struct Output {
  // Into the character set in which the standard output and the standard
  // error are read (runtime::ConverterForReader); null leaves UTF-8 as it
  // is. They differ where one is a console and the other is not.
  runtime::CharsetConverter* to_charset = nullptr;
  runtime::CharsetConverter* error_charset = nullptr;
  int error = 0;  // the errno of the first write on the standard output that failed
  size_t used = 0;
  char buffer[4096];
};

// Writes `text` (UTF-8) for a person on the standard output, in the
// terminal's character set, its control characters but the line feed shown
// as \xHH (runtime/visible_text.h).
void Say(Output& out, std::string_view text);
// Writes `bytes` on the standard output as they are: data for programs.
void SayBytes(Output& out, std::string_view bytes);

// A message on the standard error, after what the standard output still
// holds, so that the two come in the order they were written. Neither takes
// memory. A message that cannot be written has nowhere else to go. It is
// one line: every control character in it is shown as \xHH, a line feed
// too, but for the one that ends it.
//
// `text` (UTF-8) in the terminal's character set.
void Tell(Output& out, std::string_view text);
// `bytes` unconverted: a name as it was given, or a text of the system's.
void TellBytes(Output& out, std::string_view bytes);

// Hands over what the standard output still holds. Returns `out.error`.
int Flush(Output& out);

}  // namespace zkt

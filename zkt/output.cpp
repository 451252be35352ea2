#include "zkt/output.h"

#include <cstring>

#include "runtime/text_output.h"

namespace zkt {
namespace {

constexpr int kStandardOutput = 1;
constexpr int kStandardError = 2;

// Keeps whole pieces together, so that no character is cut in two between
// hand-overs: a console that takes characters, not bytes, would show the
// halves wrong. A piece larger than the buffer goes out on its own.
void Put(Output& out, std::string_view bytes) {
  if (bytes.size() > sizeof out.buffer - out.used) Flush(out);
  if (out.error != 0) return;
  if (bytes.size() > sizeof out.buffer) {
    out.error = runtime::WriteAll(kStandardOutput, bytes.data(), bytes.size());
    return;
  }
  std::memcpy(out.buffer + out.used, bytes.data(), bytes.size());
  out.used += bytes.size();
}

// Hands `text` to `write` piece by piece in the character set `to_charset`.
template <typename Write>
void Converted(runtime::CharsetConverter* to_charset, std::string_view text, Write write) {
  if (to_charset == nullptr) {
    write(text);
    return;
  }
  while (!text.empty()) {
    char converted[1024];
    size_t size = runtime::ConvertForTerminal(to_charset, text, converted, sizeof converted);
    write(std::string_view(converted, size));
  }
}

}  // namespace

void Say(Output& out, std::string_view text) {
  Converted(out.to_charset, text, [&](std::string_view piece) { Put(out, piece); });
}

void SayBytes(Output& out, std::string_view bytes) {
  Put(out, bytes);
}

void Tell(Output& out, std::string_view text) {
  Flush(out);
  Converted(out.error_charset, text, [](std::string_view piece) {
    runtime::WriteAll(kStandardError, piece.data(), piece.size());
  });
}

void TellBytes(Output& out, std::string_view bytes) {
  Flush(out);
  runtime::WriteAll(kStandardError, bytes.data(), bytes.size());
}

int Flush(Output& out) {
  if (out.used != 0 && out.error == 0) {
    out.error = runtime::WriteAll(kStandardOutput, out.buffer, out.used);
  }
  out.used = 0;
  return out.error;
}

}  // namespace zkt

#include "zkt/output.h"

#include <cstring>

#include "runtime/port.h"
#include "runtime/visible_text.h"

namespace zkt {
namespace {

// Keeps whole pieces together, so that no character is cut in two between
// hand-overs: a console that takes characters, not bytes, would show the
// halves wrong. A piece larger than the buffer goes out on its own.
void Put(Output& out, std::string_view bytes) {
  if (bytes.size() > sizeof out.buffer - out.used) Flush(out);
  if (out.error != 0) return;
  if (bytes.size() > sizeof out.buffer) {
    out.error = runtime::WriteAll(runtime::StandardOutput(), bytes.data(), bytes.size());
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

// Hands `text` to `write` piece by piece with its control characters shown
// (runtime/visible_text.h), line feeds kept where `keep_line_feeds` is set.
template <typename Write>
void Visible(std::string_view text, bool keep_line_feeds, Write write) {
  while (!text.empty()) {
    char shown[1024];
    write(
        std::string_view(shown, runtime::ShowControls(text, shown, sizeof shown, keep_line_feeds)));
  }
}

// A message is one line: a line feed in what it quotes is shown, its own
// last one is kept.
template <typename Write>
void OneLine(std::string_view text, Write write) {
  const bool ended = text.ends_with('\n');
  if (ended) text.remove_suffix(1);
  Visible(text, false, write);
  if (ended) write("\n");
}

}  // namespace

void Say(Output& out, std::string_view text) {
  Visible(text, true, [&](std::string_view shown) {
    Converted(out.to_charset, shown, [&](std::string_view piece) { Put(out, piece); });
  });
}

void SayBytes(Output& out, std::string_view bytes) {
  Put(out, bytes);
}

void Tell(Output& out, std::string_view text) {
  Flush(out);
  OneLine(text, [&](std::string_view shown) {
    Converted(out.error_charset, shown, [](std::string_view piece) {
      runtime::WriteAll(runtime::StandardError(), piece.data(), piece.size());
    });
  });
}

void TellBytes(Output& out, std::string_view bytes) {
  Flush(out);
  OneLine(bytes, [](std::string_view shown) {
    runtime::WriteAll(runtime::StandardError(), shown.data(), shown.size());
  });
}

int Flush(Output& out) {
  if (out.used != 0 && out.error == 0) {
    out.error = runtime::WriteAll(runtime::StandardOutput(), out.buffer, out.used);
  }
  out.used = 0;
  return out.error;
}

}  // namespace zkt

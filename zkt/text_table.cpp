#include "zkt/text_table.h"

#include <cerrno>
#include <cstdio>

#include "runtime/terminal_charset.h"

namespace zkt {
namespace {

// The number of characters in UTF-8 `text`.
size_t CharCount(std::string_view text) {
  size_t count = 0;
  for (char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

}  // namespace

std::string Plural(size_t n, const char* word) {
  return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

std::string PadLeft(std::string_view text, size_t width) {
  size_t count = CharCount(text);
  std::string out(count < width ? width - count : 0, ' ');
  out += text;
  return out;
}

std::string PadRight(std::string_view text, size_t width) {
  size_t count = CharCount(text);
  std::string out(text);
  out.append(count < width ? width - count : 0, ' ');
  return out;
}

namespace {

int g_say_error = 0;
runtime::CharsetConverter* g_to_charset = nullptr;

// Returns false when the write failed.
bool Put(FILE* stream, std::string_view bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
}

bool PutConverted(FILE* stream, std::string_view text) {
  if (g_to_charset == nullptr) return Put(stream, text);
  bool written = true;
  while (!text.empty()) {
    char converted[1024];
    size_t size = runtime::ConvertForTerminal(g_to_charset, text, converted, sizeof converted);
    written = Put(stream, std::string_view(converted, size)) && written;
  }
  return written;
}

void NoteSayError(bool written) {
  if (!written && g_say_error == 0) g_say_error = errno != 0 ? errno : EIO;
}

}  // namespace

void UseTerminalCharset() {
  g_to_charset = runtime::ConverterForTerminal();
}

void Say(std::string_view text) {
  NoteSayError(PutConverted(stdout, text));
}

void SayBytes(std::string_view bytes) {
  NoteSayError(Put(stdout, bytes));
}

void Tell(std::string_view text) {
  PutConverted(stderr, text);
}

int SayError() {
  return g_say_error;
}

}  // namespace zkt

/*
 * Formats counts and pads columns; both padding functions measure with CharCount, and text already
 * at or over the width comes back whole, never cut.
 */
#include "zkt/text_table.h"

namespace zkt {
namespace {

// The number of characters in UTF-8 `text`.
size_t CharCount(std::string_view text) {
  size_t count = 0;
  for (char c : text) {
    // Bytes of the form 10xxxxxx continue a character, so "ü" (C3 BC) counts once.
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

}  // namespace zkt

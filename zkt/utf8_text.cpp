/*
 * Converts text one character at a time: DecodeOne reads a code point and advances the index, then
 * the code page lookup gives its byte. The first failure stops the conversion, leaving the bytes
 * converted so far in the output.
 */
#include "zkt/utf8_text.h"

#include <cstdint>
#include <cstdio>

#include "runtime/cp437.h"

namespace zkt {
namespace {

// Decodes the character at `i` and moves past it; -1 when the bytes there
// are not well-formed UTF-8 (overlong forms and surrogates included).
long DecodeOne(std::string_view s, size_t& i) {
  auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  uint8_t b = byte(i);
  if (b < 0x80) {
    ++i;
    return b;
  }
  size_t length;
  long c;
  // The smallest code point that needs this length; anything below it is an overlong form, as C0
  // 80, which decodes to 0 where two bytes start at 0x80.
  long min;
  if ((b & 0xE0) == 0xC0) {
    length = 2, c = b & 0x1F, min = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    length = 3, c = b & 0x0F, min = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    length = 4, c = b & 0x07, min = 0x10000;
  } else {
    return -1;
  }
  // Checked before the loop, so a sequence cut off by the end of the text is not read past it.
  if (i + length > s.size()) return -1;
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return -1;
    c = (c << 6) | (byte(i + k) & 0x3F);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return -1;
  i += length;
  return c;
}

}  // namespace

bool Utf8ToCp437(std::string_view utf8, std::string& cp437, std::string& problem) {
  cp437.clear();
  size_t i = 0;
  while (i < utf8.size()) {
    // DecodeOne moves the index only on success, so the start is kept to quote the whole character
    // in the message; byte positions there count from 1.
    size_t start = i;
    long c = DecodeOne(utf8, i);
    if (c < 0) {
      problem = "the text is not valid UTF-8 (at byte " + std::to_string(start + 1) + ")";
      return false;
    }
    int b = runtime::UnicodeToCp437(static_cast<char32_t>(c));
    if (b < 0) {
      char code[16];
      std::snprintf(code, sizeof code, "U+%04lX", c);
      problem = "\"" + std::string(utf8.substr(start, i - start)) + "\" (" + code +
                ") has no code page 437 character";
      return false;
    }
    cp437 += static_cast<char>(b);
  }
  return true;
}

}  // namespace zkt

#include "runtime/cp437.h"

#include <array>
#include <cstdio>

namespace runtime {
namespace {

constexpr std::array<char32_t, 32> kLowGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00-07
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08-0F
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10-17
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18-1F
};

// The index is the byte less 0x80: 0x81 is entry 1, U+00FC. Each character may stand here only
// once, as UnicodeToCp437 takes the first match, and must stay below 0x10000, as the output
// buffers allow three bytes of UTF-8 for each.
constexpr std::array<char32_t, 128> kHighChars = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80-87
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88-8F
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90-97
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98-9F
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0-A7
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8-AF
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0-B7
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8-BF
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0-C7
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8-CF
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0-D7
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8-DF
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0-E7
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8-EF
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0-F7
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8-FF
};

constexpr char32_t kHouse = 0x2302;  // the glyph of 0x7F

// In plain ASCII, in the order of kLowGlyphs and kHighChars.
constexpr std::array<const char*, 32> kLowStandIns = {
    " ", "?", "?", "?",  "?", "?", "?", "*",  // 00-07
    "?", "o", "?", "?",  "?", "?", "?", "*",  // 08-0F
    ">", "<", "|", "!!", "P", "S", "-", "|",  // 10-17
    "^", "v", ">", "<",  "L", "-", "^", "v",  // 18-1F
};

constexpr std::array<const char*, 128> kHighStandIns = {
    "C", "ue",  "e",  "a",   "ae",  "a", "a",   "c",   // 80-87
    "e", "e",   "e",  "i",   "i",   "i", "Ae",  "A",   // 88-8F
    "E", "ae",  "AE", "o",   "oe",  "o", "u",   "u",   // 90-97
    "y", "Oe",  "Ue", "c",   "L",   "Y", "Pts", "f",   // 98-9F
    "a", "i",   "o",  "u",   "n",   "N", "a",   "o",   // A0-A7
    "?", "-",   "-",  "1/2", "1/4", "!", "<<",  ">>",  // A8-AF
    "#", "#",   "#",  "|",   "+",   "+", "+",   "+",   // B0-B7
    "+", "+",   "|",  "+",   "+",   "+", "+",   "+",   // B8-BF
    "+", "+",   "+",  "+",   "-",   "+", "+",   "+",   // C0-C7
    "+", "+",   "+",  "+",   "+",   "=", "+",   "+",   // C8-CF
    "+", "+",   "+",  "+",   "+",   "+", "+",   "+",   // D0-D7
    "+", "+",   "+",  "#",   "#",   "#", "#",   "#",   // D8-DF
    "a", "ss",  "G",  "pi",  "S",   "s", "u",   "t",   // E0-E7
    "F", "Th",  "O",  "d",   "oo",  "f", "e",   "n",   // E8-EF
    "=", "+/-", ">=", "<=",  "(",   ")", "/",   "~",   // F0-F7
    "o", ".",   ".",  "v",   "n",   "2", "#",   " ",   // F8-FF
};

// Characters beyond code page 437 that the program's own texts and
// typical data hold.
struct StandIn {
  char32_t c;
  const char* ascii;
};
// Searched only after both glyph tables. UnicodeToCp437 does not know these: U+20AC gives -1 there
// but "EUR" here.
constexpr StandIn kOtherStandIns[] = {
    {0x2013, "-"},  {0x2014, "-"},  {0x2018, "'"},  {0x2019, "'"},   {0x201A, "'"},
    {0x201C, "\""}, {0x201D, "\""}, {0x201E, "\""}, {0x2026, "..."}, {0x20AC, "EUR"},
};

}  // namespace

char32_t Cp437Glyph(uint8_t b) {
  if (b < 0x20) return kLowGlyphs[b];
  // Must come before the next test, which would let 0x7F through as the control character DEL.
  if (b == 0x7F) return kHouse;
  if (b < 0x80) return b;
  return kHighChars[b - 0x80];
}

namespace {

// Writes `c` in UTF-8 to `out` (room for four bytes); returns the bytes written.
size_t PutUtf8(char32_t c, char* out) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  // For example U+2302: the top four bits give 0xE2, the middle six 0x8C and the last six 0x82.
  if (c < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  // Takes whatever is left without a range check, so the caller must keep `c` to 0x10FFFF at most.
  // The code page tables never lead here.
  out[0] = static_cast<char>(0xF0 | (c >> 18));
  out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

}  // namespace

void AppendUtf8(std::string& out, char32_t c) {
  char bytes[4];
  // The argument is evaluated before append runs, so `bytes` is filled by the time it is copied.
  out.append(bytes, PutUtf8(c, bytes));
}

size_t Cp437ToUtf8(const uint8_t* text, size_t size, char* out) {
  size_t written = 0;
  for (size_t i = 0; i < size; ++i) {
    // Cp437Glyph would turn the Esc of a terminal sequence into an arrow, so bytes below 0x80 go
    // around it.
    written += PutUtf8(text[i] < 0x80 ? char32_t{text[i]} : Cp437Glyph(text[i]), out + written);
  }
  return written;
}

std::string Cp437ToUtf8(std::string_view text) {
  // Sized for the worst case, then cut to what was written: ten ASCII bytes take 30 at first and
  // end as 10.
  std::string out(text.size() * 3, '\0');
  out.resize(Cp437ToUtf8(reinterpret_cast<const uint8_t*>(text.data()), text.size(), out.data()));
  return out;
}

std::string Cp437GlyphsToUtf8(std::string_view text) {
  std::string out;
  // Only an estimate: box characters need three bytes each, and the string then grows as it must.
  out.reserve(text.size() * 2);
  for (char ch : text) AppendUtf8(out, Cp437Glyph(static_cast<uint8_t>(ch)));
  return out;
}

std::string_view AsciiStandIn(char32_t c) {
  if (c == kHouse) return "?";
  for (size_t i = 0; i < kLowGlyphs.size(); ++i) {
    if (kLowGlyphs[i] == c) return kLowStandIns[i];
  }
  for (size_t i = 0; i < kHighChars.size(); ++i) {
    if (kHighChars[i] == c) return kHighStandIns[i];
  }
  for (const StandIn& s : kOtherStandIns) {
    if (s.c == c) return s.ascii;
  }
  // ASCII other than the space ends here too ('A' would give "?"), so callers must deal with ASCII
  // themselves.
  return "?";
}

int UnicodeToCp437(char32_t c) {
  if (c < 0x80) return static_cast<int>(c);
  // The low glyphs are left out on purpose of the mapping: U+00A7, the glyph of 0x15, gives -1,
  // since Cp437ToUtf8 would send that byte out as a control character.
  for (size_t i = 0; i < kHighChars.size(); ++i) {
    if (kHighChars[i] == c) return static_cast<int>(0x80 + i);
  }
  return -1;
}

long DecodeUtf8(std::string_view s, size_t& i) {
  auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  // Read without a length check: `i` must be less than the size of `s`. On failure `i` stays where
  // it was.
  uint8_t b = byte(i);
  if (b < 0x80) {
    ++i;
    return b;
  }
  size_t length;
  long c;
  // The smallest value that needs this length. It refuses overlong forms: 0xC0 0xAF decodes to
  // 0x2F, which is below 0x80.
  long min;
  if ((b & 0xE0) == 0xC0) {
    length = 2, c = b & 0x1F, min = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    length = 3, c = b & 0x0F, min = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    length = 4, c = b & 0x07, min = 0x10000;
  } else {
    // A continuation byte with no lead byte before it, or 0xF8 and above.
    return -1;
  }
  // Checked before the loop, so that a sequence cut off at the end is not read past it.
  if (i + length > s.size()) return -1;
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return -1;
    // Each continuation byte adds six bits: 0xC3 0xBC starts as 3 and becomes 0xFC.
    c = (c << 6) | (byte(i + k) & 0x3F);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return -1;
  i += length;
  return c;
}

bool Utf8ToCp437(std::string_view utf8, std::string& cp437, std::string& problem) {
  // Cleared first, so `utf8` must not view this string. After a failure it holds the characters
  // converted up to there.
  cp437.clear();
  size_t i = 0;
  while (i < utf8.size()) {
    // DecodeUtf8 moves `i` on success, and both messages need the place where the character began.
    size_t start = i;
    long c = DecodeUtf8(utf8, i);
    if (c < 0) {
      problem = "the text is not valid UTF-8 (at byte " + std::to_string(start + 1) + ")";
      return false;
    }
    int b = UnicodeToCp437(static_cast<char32_t>(c));
    if (b < 0) {
      char code[24];
      std::snprintf(code, sizeof code, "U+%04lX", c);
      const std::string character(utf8.substr(start, i - start));
      problem = "\"" + character + "\" (" + code + ") has no code page 437 character";
      return false;
    }
    cp437 += static_cast<char>(b);
  }
  return true;
}

}  // namespace runtime

// Code page 437, the character set of the reference files and of the
// program's own texts, and its conversion to and from UTF-8 for a modern
// terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace runtime {

// The Unicode character that CP437 byte `b` shows on a PC screen. Bytes below
// 0x20 and 0x7F give their PC glyphs (☺, ♥, ⌂, ...), so text from a file can
// never smuggle a control character onto a terminal; 0x00 gives a space.
char32_t Cp437Glyph(uint8_t b);

// `text` (CP437 bytes) as UTF-8. Bytes below 0x80 are copied unchanged; this
// is how the program's own texts are shown.
std::string Cp437ToUtf8(std::string_view text);

// The same into `out`, which must have room for three bytes per character
// (every CP437 character is at most three bytes of UTF-8); returns the bytes
// written. Takes no memory, so the screen works even when memory runs out.
size_t Cp437ToUtf8(const uint8_t* text, size_t size, char* out);

// `text` as UTF-8 with every byte drawn as its glyph, control bytes included;
// for showing file contents.
std::string Cp437GlyphsToUtf8(std::string_view text);

// The CP437 byte for Unicode character `c`, or -1 if CP437 has none. ASCII
// maps to itself (control characters included); the glyphs of the control
// range are not mapped back.
int UnicodeToCp437(char32_t c);

// Decodes the UTF-8 character at `pos` and moves past it; -1 when the bytes
// there are not well-formed UTF-8 (overlong forms and surrogates included).
long DecodeUtf8(std::string_view s, size_t& pos);

// Converts `utf8` into `cp437`. Returns false, with `problem` saying why, when
// the text is not valid UTF-8 or holds a character code page 437 lacks.
bool Utf8ToCp437(std::string_view utf8, std::string& cp437, std::string& problem);

// Appends `c` to `out` in UTF-8.
void AppendUtf8(std::string& out, char32_t c);

// What stands for `c` (not ASCII) where only ASCII can be shown: the
// German spelling of an umlaut ("ue" for "ü", "ss" for "ß"), the letter
// without its accent, "<<" for "«", "+", "-" and "|" for the lines of a
// box, and likewise for every other character of code page 437 and its PC
// glyphs; "?" for a character that has none.
std::string_view AsciiStandIn(char32_t c);

}  // namespace runtime

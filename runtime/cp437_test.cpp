/*
 * Checks the conversions for the program's own texts, for file contents shown as glyphs, and for
 * the way back from Unicode to a byte.
 */
#include "runtime/cp437.h"

#include <gtest/gtest.h>

namespace runtime {
namespace {

TEST(Cp437, ProgramTextsShowTheirUmlautsAndGuillemets) {
  // The literals are split because a hex escape takes in every hex digit that follows, here the E
  // of "Esc".
  EXPECT_EQ(Cp437ToUtf8("f\x81r \xAE"
                        "Esc\xAF anschlie\xE1"
                        "end B\x94rsenpl\x84tze"),
            "für «Esc» anschließend Börsenplätze");
  EXPECT_EQ(Cp437ToUtf8("\x1b[H\r\n"), "\x1b[H\r\n");  // ASCII passes unchanged
}

TEST(Cp437, GlyphsNeverLetAControlCharacterThrough) {
  // The length is given because the text starts with a zero byte.
  EXPECT_EQ(Cp437GlyphsToUtf8(std::string("\x00\x01\x1b\x7f\xdb\xff", 6)), " ☺←⌂█\u00a0");
  for (int b = 0; b < 256; ++b) {
    char32_t c = Cp437Glyph(static_cast<uint8_t>(b));
    EXPECT_FALSE(c < 0x20 || (c >= 0x7F && c < 0xA0)) << "byte " << b;
  }
}

TEST(Cp437, EveryHighByteRoundTripsThroughUnicode) {
  for (int b = 0x80; b < 256; ++b) {
    EXPECT_EQ(UnicodeToCp437(Cp437Glyph(static_cast<uint8_t>(b))), b);
  }
  EXPECT_EQ(UnicodeToCp437(U'A'), 'A');
  EXPECT_EQ(UnicodeToCp437(U'€'), -1);
  EXPECT_EQ(UnicodeToCp437(U'☺'), -1);  // control-range glyphs are not mapped back
}

}  // namespace
}  // namespace runtime

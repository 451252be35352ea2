#include "runtime/visible_text.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/cp437.h"

namespace runtime {
namespace {

// Messages and output go out in pieces; none may cut a character in two,
// or the conversion into the terminal's character set would see halves
// that are no UTF-8.
TEST(ShowControls, CutsPiecesBetweenCharactersOnly) {
  // ü, ESC, €, LF, U+009B, and a byte that is no UTF-8.
  const std::string text = "\xC3\xBC\x1b\xE2\x82\xAC\n\xC2\x9B\x9B";
  const std::string whole = "\xC3\xBC\\x1b\xE2\x82\xAC\\x0a\\x9b\x9B";
  for (size_t room = kShownPieceRoom; room <= whole.size(); ++room) {
    std::string_view rest = text;
    std::string shown;
    while (!rest.empty()) {
      char piece[64];
      const size_t size = ShowControls(rest, piece, room, false);
      ASSERT_GT(size, 0u) << "room " << room;
      ASSERT_LE(size, room);
      // Only the stray byte is no UTF-8 in a piece.
      const std::string_view bytes(piece, size);
      for (size_t at = 0; at < bytes.size();) {
        if (DecodeUtf8(bytes, at) >= 0) continue;
        EXPECT_EQ(bytes[at], '\x9B') << "room " << room << ", piece " << bytes;
        ++at;
      }
      shown += bytes;
    }
    EXPECT_EQ(shown, whole) << "room " << room;
  }
}

}  // namespace
}  // namespace runtime

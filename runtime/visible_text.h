// Text for a person with its control characters made visible. A name, an
// argument, a reason the system gives or a line of a file that a message
// quotes or a tool shows may hold control characters, and a terminal acts
// on those (an escape sequence sets the window title, moves the cursor or
// clears the screen). titlelist's failure report and everything zkt writes
// for a person pass through here first, so each of them shows as \x and its code in two hex digits
// instead: C0 (0x00 to 0x1F), DEL (0x7F), and C1 (U+0080 to U+009F) where it comes as a UTF-8
// character. A byte that is no UTF-8 goes on as it is: it may be a character of the terminal's own
// set (a file name in Latin-1).
#pragma once

#include <cstddef>
#include <string_view>

namespace runtime {

// Room for the longest piece ShowControls writes at once.
inline constexpr size_t kShownPieceRoom = 8;

// Writes as much of `text` as fits into `out` (`room` bytes; at least
// kShownPieceRoom where the caller goes on until `text` is empty) with its
// control characters shown as \xHH, takes what it wrote off the front of
// `text` and returns the bytes written. A line feed stays one where
// `keep_line_feeds` is set. Never cuts a character in two; takes no memory.
size_t ShowControls(std::string_view& text, char* out, size_t room, bool keep_line_feeds);

}  // namespace runtime

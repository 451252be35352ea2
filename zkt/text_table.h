// Plain-text output helpers: counts in words, padding to a column width
// counted in characters, not bytes, so UTF-8 text stays aligned, and writing
// what a person reads in the terminal's character set.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zkt {

// "1 byte", "2 bytes".
std::string Plural(size_t n, const char* word);

// `text` with spaces added on the left, or on the right, up to `width`
// characters.
std::string PadLeft(std::string_view text, size_t width);
std::string PadRight(std::string_view text, size_t width);

// Takes the terminal's character set from the locale, as titlelist does for
// its screen; until then Say and Tell write UTF-8.
void UseTerminalCharset();

// Writes `text` (UTF-8) for a person on the standard output, in the
// terminal's character set.
void Say(std::string_view text);
// Writes `bytes` on the standard output as they are: data for programs.
void SayBytes(std::string_view bytes);
// Writes `text` (UTF-8) for a person on the standard error, in the
// terminal's character set. Takes no memory.
void Tell(std::string_view text);
// The errno of the first write on the standard output that failed, or 0.
int SayError();

}  // namespace zkt

// Plain-text helpers: counts in words, and padding to a column width counted
// in characters, not bytes, so UTF-8 text stays aligned.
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

}  // namespace zkt

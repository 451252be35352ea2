// Plain-text output helpers: padding to a column width counted in
// characters, not bytes, so UTF-8 text stays aligned.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zkt {

// The number of characters in UTF-8 `text`.
size_t CharCount(std::string_view text);

// `text` with spaces added on the left, or on the right, up to `width`
// characters.
std::string PadLeft(std::string_view text, size_t width);
std::string PadRight(std::string_view text, size_t width);

}  // namespace zkt

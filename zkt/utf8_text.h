// UTF-8 text from the user turned into code page 437 bytes for a reference
// file, with a message for the first character that cannot be stored.
#pragma once

#include <string>
#include <string_view>

namespace zkt {

// Converts `utf8` into `cp437`. Returns false, with `problem` saying why, when
// the text is not valid UTF-8 or holds a character code page 437 lacks.
bool Utf8ToCp437(std::string_view utf8, std::string& cp437, std::string& problem);

}  // namespace zkt

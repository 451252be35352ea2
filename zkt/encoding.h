// The encodings in which zkt make takes CSV: UTF-8, and Windows-1252, in
// which spreadsheets on Windows in western European locales save it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zkt {

enum class Encoding { kUtf8, kCp1252 };

// The encoding named `name` ("utf-8", "cp1252", "windows-1252", in any
// case); a UsageError for any other.
Encoding EncodingByName(std::string_view name);

// `text` in Windows-1252 as UTF-8. The five bytes that Windows-1252 leaves
// undefined become the control characters of the same number, as Windows
// itself reads them.
std::string Cp1252ToUtf8(std::string_view text);

// Where the first byte of `text` that is no well-formed UTF-8 stands;
// std::string_view::npos when there is none.
size_t FirstNonUtf8(std::string_view text);

}  // namespace zkt

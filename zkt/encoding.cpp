/*
 * Chooses an input encoding by name, converts Windows-1252 to UTF-8 and locates the first byte
 * that breaks UTF-8. The functions share no state, and the encoding and decoding of single
 * characters is left to the runtime helpers.
 */
#include "zkt/encoding.h"

#include <array>
#include <cctype>
#include <cstdint>

#include "runtime/cp437.h"
#include "zkt/cli.h"

namespace zkt {
namespace {

// Windows-1252's bytes 0x80 to 0x9F; the rest are Latin-1's.
constexpr std::array<char32_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

std::string Lower(std::string_view text) {
  std::string lower(text);
  // tolower is undefined for negative values, which a plain char above 0x7F may have.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

}  // namespace

Encoding EncodingByName(std::string_view name) {
  const std::string lower = Lower(name);
  if (lower == "utf-8" || lower == "utf8") return Encoding::kUtf8;
  if (lower == "cp1252" || lower == "windows-1252") return Encoding::kCp1252;
  throw UsageError("unknown encoding " + std::string(name) + " (utf-8 or cp1252)");
}

std::string Cp1252ToUtf8(std::string_view text) {
  std::string utf8;
  utf8.reserve(text.size() + text.size() / 8);
  for (char ch : text) {
    const auto b = static_cast<uint8_t>(ch);
    // Byte 0x80 becomes U+20AC through the table, while 0xE4 is outside it and stays U+00E4.
    runtime::AppendUtf8(utf8, b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : char32_t{b});
  }
  return utf8;
}

size_t FirstNonUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const size_t at = i;
    // DecodeUtf8 advances `i`, so the start of the sequence is kept for the result.
    if (runtime::DecodeUtf8(text, i) < 0) return at;
  }
  return std::string_view::npos;
}

}  // namespace zkt

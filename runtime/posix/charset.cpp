// Text for a person on a POSIX system: the character set the locale names,
// and the conversion into it.

#include <errno.h>
#include <iconv.h>
#include <langinfo.h>

#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/cp437.h"
#include "runtime/port.h"

namespace runtime {

// A converter is iconv's, or, with none, the stand-ins of plain ASCII.
struct CharsetConverter {
  iconv_t cd;
};

namespace {

const iconv_t kNoIconv = reinterpret_cast<iconv_t>(-1);
CharsetConverter g_ascii{kNoIconv};

// What the C locale calls its set, which is no set of the user's choosing.
constexpr char kCLocaleCharset[] = "ANSI_X3.4-1968";

bool NoCharsetNamed(const char* charset) {
  return std::strcmp(charset, kCLocaleCharset) == 0;
}

// The locale that sets LC_CTYPE, by the same precedence as setlocale takes
// it from the environment; null where none is named, which is the C locale.
const char* LocaleNameForCharacters() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* name = std::getenv(variable);
    if (name != nullptr && *name != '\0') return name;
  }
  return nullptr;
}

// Whether the character set in the locale's name, between the '.' and any
// "@modifier", is UTF-8 in a spelling the locale lookup takes alike (letters
// and digits alone, in lower case: "UTF-8", "utf8").
bool NameSaysUtf8(const char* name) {
  const char* charset = std::strchr(name, '.');
  if (charset == nullptr) return false;
  constexpr std::string_view kUtf8 = "utf8";
  size_t matched = 0;
  for (const char* c = charset + 1; *c != '\0' && *c != '@'; ++c) {
    if (!std::isalnum(static_cast<unsigned char>(*c))) continue;
    if (matched == kUtf8.size() || std::tolower(static_cast<unsigned char>(*c)) != kUtf8[matched]) {
      return false;
    }
    ++matched;
  }
  return matched == kUtf8.size();
}

// The character set the locale names, as the C library calls it; null
// where the environment names a locale that is not there. The C locale, and
// a name that says UTF-8, settle it without the locale's data: the C library
// refuses a locale whose data names another set than its name, so such a
// locale is UTF-8 or not there, and either way no converter is wanted. Only
// other names take the locale's data, the alias file and the converter's
// tables, none of which a start at a UTF-8 terminal reads.
const char* LocaleCharset() {
  const char* name = LocaleNameForCharacters();
  if (name == nullptr || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0) {
    return kCLocaleCharset;
  }
  if (NameSaysUtf8(name)) return "UTF-8";
  if (std::setlocale(LC_CTYPE, "") == nullptr) return nullptr;
  return nl_langinfo(CODESET);
}

// Plain ASCII, each character that is none as its stand-in.
size_t ConvertToAscii(std::string_view& in, char* out, size_t room) {
  size_t written = 0;
  while (!in.empty()) {
    size_t next = 0;
    const long c = DecodeUtf8(in, next);
    std::string_view stand_in;
    if (c < 0) {
      stand_in = in.substr(0, 1);  // no UTF-8: as it is
      next = 1;
    } else if (c < 0x80) {
      stand_in = in.substr(0, 1);
    } else {
      stand_in = AsciiStandIn(static_cast<char32_t>(c));
    }
    if (written + stand_in.size() > room) break;
    std::memcpy(out + written, stand_in.data(), stand_in.size());
    written += stand_in.size();
    in.remove_prefix(next);
  }
  return written;
}

// The converter into `charset`, as the locale names it (null where it names
// none), with stand-ins for what it lacks; null where none is wanted or none
// can be had.
CharsetConverter* ConverterInto(const char* charset) {
  if (charset == nullptr || std::strcmp(charset, "UTF-8") == 0 || NoCharsetNamed(charset)) {
    return nullptr;
  }
  char target[96];
  std::snprintf(target, sizeof target, "%s//TRANSLIT", charset);
  // One terminal, one character set: opened once, kept until the end.
  static CharsetConverter converter{iconv_open(target, "UTF-8")};
  return converter.cd != kNoIconv ? &converter : nullptr;
}

}  // namespace

CharsetConverter* ConverterForTerminal() {
  return ConverterInto(LocaleCharset());
}

CharsetConverter* ConverterForReader(FileHandle) {
  const char* charset = LocaleCharset();
  if (charset != nullptr && NoCharsetNamed(charset)) return &g_ascii;
  return ConverterInto(charset);
}

size_t ConvertForTerminal(CharsetConverter* converter, std::string_view& in, char* out,
                          size_t room) {
  if (converter == &g_ascii) return ConvertToAscii(in, out, room);
  const iconv_t to_charset = converter->cd;
  char* to = out;
  size_t to_left = room;
  while (!in.empty()) {
    char* from = const_cast<char*>(in.data());
    size_t from_left = in.size();
    const size_t done = iconv(to_charset, &from, &from_left, &to, &to_left);
    in.remove_prefix(in.size() - from_left);
    if (done != static_cast<size_t>(-1) || errno == E2BIG || to_left == 0) break;
    // A character the set has no stand-in for, or bytes that are no UTF-8.
    size_t next = 0;
    if (DecodeUtf8(in, next) >= 0) {
      *to++ = '?';
    } else {
      *to++ = in[0];
      next = 1;
    }
    --to_left;
    in.remove_prefix(next);
  }
  // Back to the set's initial state, for sets that have shift states.
  if (in.empty()) iconv(to_charset, nullptr, nullptr, &to, &to_left);
  return static_cast<size_t>(to - out);
}

}  // namespace runtime

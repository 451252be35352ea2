// What the environment says about the terminal: its character set, as the
// locale names it, with the conversion into it, and ESCDELAY.

#include "runtime/terminal_charset.h"

#include <errno.h>
#include <iconv.h>
#include <langinfo.h>

#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/console_internal.h"
#include "runtime/cp437.h"
#include "runtime/key_decoder.h"

namespace runtime {

// ESCDELAY in milliseconds, as terminal programs commonly take it, for slow
// links that split a cursor key's bytes further apart than 50 ms.
int EscapeDelayFromEnvironment() {
  const char* text = std::getenv("ESCDELAY");
  if (text == nullptr || *text == '\0') return kEscapeDelayMs;
  char* end = nullptr;
  long ms = std::strtol(text, &end, 10);
  return *end == '\0' && ms >= 0 && ms <= 10000 ? static_cast<int>(ms) : kEscapeDelayMs;
}

struct CharsetConverter {
  iconv_t cd;
};

namespace {

// The locale that sets LC_CTYPE, by the same precedence as setlocale takes
// it from the environment; null where none is named, which is the C locale.
const char* LocaleNameForCharacters() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* name = std::getenv(variable);
    if (name != nullptr && *name != '\0') return name;
  }
  return nullptr;
}

// Whether the locale's name alone settles that no converter is wanted: the
// C locale (plain ASCII), or a name whose character set, between the '.' and
// any "@modifier", is UTF-8 in a spelling the locale lookup takes alike
// (letters and digits alone, in lower case: "UTF-8", "utf8"). Such a name is
// final: the C library refuses a locale whose data names another set than
// its name, and without a locale the terminal is taken as UTF-8 all the
// same. Any other name needs the locale's data, the alias file and the
// converter's tables, none of which a start at a UTF-8 terminal reads.
bool NameSaysNoConverter(const char* name) {
  if (name == nullptr || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0) {
    return true;
  }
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

}  // namespace

CharsetConverter* ConverterForTerminal() {
  if (NameSaysNoConverter(LocaleNameForCharacters())) return nullptr;
  if (std::setlocale(LC_CTYPE, "") == nullptr) return nullptr;
  const char* charset = nl_langinfo(CODESET);
  if (std::strcmp(charset, "UTF-8") == 0 || std::strcmp(charset, "ANSI_X3.4-1968") == 0) {
    return nullptr;
  }
  char target[96];
  std::snprintf(target, sizeof target, "%s//TRANSLIT", charset);
  // One terminal, one character set: opened once, kept until the end.
  static CharsetConverter converter{iconv_open(target, "UTF-8")};
  return converter.cd != reinterpret_cast<iconv_t>(-1) ? &converter : nullptr;
}

size_t ConvertForTerminal(CharsetConverter* converter, std::string_view& in, char* out,
                          size_t room) {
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

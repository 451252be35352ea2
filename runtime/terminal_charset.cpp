// What the environment says about the terminal: its character set, as the
// locale names it, and ESCDELAY.

#include <iconv.h>
#include <langinfo.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/console_internal.h"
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

// The screen speaks UTF-8, also where the locale names plain ASCII or none at
// all (most terminals are UTF-8 then), and converts for any other character
// set the locale names.
iconv_t ConverterForTerminal() {
  const iconv_t none = reinterpret_cast<iconv_t>(-1);
  if (std::setlocale(LC_CTYPE, "") == nullptr) return none;
  const char* charset = nl_langinfo(CODESET);
  if (std::strcmp(charset, "UTF-8") == 0 || std::strcmp(charset, "ANSI_X3.4-1968") == 0) {
    return none;
  }
  char target[96];
  std::snprintf(target, sizeof target, "%s//TRANSLIT", charset);
  return iconv_open(target, "UTF-8");
}

}  // namespace runtime

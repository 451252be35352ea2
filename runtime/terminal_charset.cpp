#include "runtime/terminal_charset.h"

#include <errno.h>
#include <langinfo.h>

#include <clocale>
#include <cstdio>
#include <cstring>

#include "runtime/cp437.h"

namespace runtime {

iconv_t ConverterForTerminal() {
  if (std::setlocale(LC_CTYPE, "") == nullptr) return kNoConversion;
  const char* charset = nl_langinfo(CODESET);
  if (std::strcmp(charset, "UTF-8") == 0 || std::strcmp(charset, "ANSI_X3.4-1968") == 0) {
    return kNoConversion;
  }
  char target[96];
  std::snprintf(target, sizeof target, "%s//TRANSLIT", charset);
  return iconv_open(target, "UTF-8");
}

size_t ConvertForTerminal(iconv_t to_charset, std::string_view& in, char* out, size_t room) {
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

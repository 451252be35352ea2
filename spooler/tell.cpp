/*
 * Formats the message into a fixed buffer before printing it, so text past 1023 bytes is cut.
 */
#include "spooler/tell.h"

#include <cstdarg>
#include <cstdio>

namespace spooler {

void Tell(const char* format, ...) {
  char line[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  std::fprintf(stderr, "titlelist-lp: %s\n", line);
}

}  // namespace spooler

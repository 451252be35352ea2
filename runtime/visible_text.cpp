/*
 * Copies text character by character into a bounded buffer, replacing controls with escapes and
 * advancing the caller's view past what was written, so repeated calls work through a long text.
 */
#include "runtime/visible_text.h"

#include <cstring>

#include "runtime/cp437.h"

namespace runtime {

size_t ShowControls(std::string_view& text, char* out, size_t room, bool keep_line_feeds) {
  static constexpr char kHex[] = "0123456789abcdef";
  size_t used = 0;
  while (!text.empty()) {
    size_t next = 0;
    long c = DecodeUtf8(text, next);
    // A byte that is no UTF-8 is one character of the terminal's own set.
    if (c < 0) next = 1;
    const bool control = (c >= 0 && c < 0x20 && !(c == '\n' && keep_line_feeds)) || c == 0x7F ||
                         (c >= 0x80 && c <= 0x9F);
    const size_t size = control ? 4 : next;
    // Checked before anything is written, so an escape is never split either.
    if (used + size > room) break;
    if (control) {
      out[used] = '\\';
      out[used + 1] = 'x';
      // A control is at most 0x9F, so two digits suffice: 0x1B gives "1" and "b".
      out[used + 2] = kHex[c >> 4];
      out[used + 3] = kHex[c & 0xF];
    } else {
      std::memcpy(out + used, text.data(), next);
    }
    used += size;
    text.remove_prefix(next);
  }
  return used;
}

}  // namespace runtime

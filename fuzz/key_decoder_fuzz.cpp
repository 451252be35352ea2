// Feeds the key decoder arbitrary byte streams with arbitrary arrival gaps
// and checks what the key reader relies on:
//
// - one event (a byte, or a gap) completes at most four codes (a byte that
//   breaks a sequence ends it as a key, then is a key itself), so the
//   decoder's queue of eight never overflows when codes are taken after each;
// - a gap always leaves the decoder with no sequence open;
// - every 0 comes with its second code, from the same event;
// - 27 is reported only for an Esc byte that the next event shows to be
//   alone (a gap or another Esc): never for an Esc that a sequence continues;
// - an ordinary byte arriving with no sequence open is its own code.
//
// Input: the first byte is the gap marker; each later byte equal to it is a
// gap (nothing arrived within the Esc delay), every other byte is a byte from
// the terminal.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "runtime/key_decoder.h"

namespace {

constexpr uint8_t kEsc = 27;

void Check(bool ok, const char* what, size_t at) {
  if (ok) return;
  std::fprintf(stderr, "FINDING: key decoder: %s (event %zu)\n", what, at);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t gap_marker = data[0];
  runtime::KeyDecoder d;
  bool previous_was_esc = false;
  std::vector<uint8_t> codes;
  for (size_t i = 1; i <= size; ++i) {
    // The stream always ends with a gap, as the reader's wait would.
    const bool gap = i == size || data[i] == gap_marker;
    const uint8_t byte = gap ? 0 : data[i];
    const bool was_in_sequence = runtime::InKeySequence(d);
    if (gap) {
      runtime::FeedKeyTimeout(d);
      Check(!runtime::InKeySequence(d), "a gap left a sequence open", i);
    } else {
      runtime::FeedKeyByte(d, byte);
    }
    Check(d.count <= 4, "one event completed more than four codes", i);

    codes.clear();
    while (runtime::HasKeyCode(d)) codes.push_back(runtime::TakeKeyCode(d));

    if (!gap && !was_in_sequence && byte != kEsc && byte != 0) {
      Check(codes.size() == 1 && codes[0] == byte, "an ordinary byte did not give itself", i);
    }
    size_t esc_codes = 0;
    for (size_t k = 0; k < codes.size(); ++k) {
      if (codes[k] == 0) {
        Check(k + 1 < codes.size(), "0 without its second code", i);
        ++k;  // the second code, whatever its value
      } else if (codes[k] == kEsc) {
        Check(previous_was_esc && (gap || byte == kEsc),
              "27 for an Esc that was not shown to be alone", i);
        ++esc_codes;
      }
    }
    Check(esc_codes <= 1, "one event gave 27 twice", i);
    previous_was_esc = !gap && byte == kEsc;
  }
  return 0;
}

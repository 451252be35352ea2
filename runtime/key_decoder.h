// Turns the bytes a terminal sends for keystrokes into the key codes the
// program reads, one code per read:
//
// - a key with a character gives that character's byte (Enter 13, Ctrl-C 3);
// - Esc alone gives 27, once no further byte follows within kEscapeDelayMs;
// - a key without a character (cursor and function keys, Alt+key), which a
//   terminal sends as a sequence starting with Esc, gives 0 and then a second
//   code: the PC keyboard's scan code where there is one, otherwise
//   kUnknownKeyCode. Such a sequence is one key and never reads as Esc, even
//   when its bytes arrive in several pieces.
//
// The decoder is fed bytes and "nothing came in time" events by the key
// reader and queues the codes they complete. Where the system gives key
// codes itself (a console's key events), the reader queues them directly.
#pragma once

#include <cstddef>
#include <cstdint>

namespace runtime {

// How long a lone Esc waits for the rest of a sequence; the usual choice of
// terminal editors, long enough for a sequence split by a slow link.
inline constexpr int kEscapeDelayMs = 50;

// The second code of a key without a character that has no PC scan code.
inline constexpr uint8_t kUnknownKeyCode = 0xFF;

struct KeyDecoder {
  enum class State : uint8_t { kGround, kEsc, kCsi, kCsiBracket, kSs3 };
  State state = State::kGround;
  char params[16] = {};  // parameter bytes of a CSI sequence, as far as they fit
  size_t param_len = 0;
  size_t seq_len = 0;  // bytes taken into the current sequence after Esc
  uint8_t queue[16] = {};
  size_t head = 0;
  size_t count = 0;
};

void FeedKeyByte(KeyDecoder& d, uint8_t b);
// No byte arrived within kEscapeDelayMs while a sequence was open.
void FeedKeyTimeout(KeyDecoder& d);
// True while an Esc or a sequence waits for its next byte.
inline bool InKeySequence(const KeyDecoder& d) {
  return d.state != KeyDecoder::State::kGround;
}
inline bool HasKeyCode(const KeyDecoder& d) {
  return d.count > 0;
}
uint8_t TakeKeyCode(KeyDecoder& d);
// Queues a code as it is; dropped when the queue is full.
void QueueKeyCode(KeyDecoder& d, uint8_t code);

}  // namespace runtime

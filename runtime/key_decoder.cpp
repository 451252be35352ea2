#include "runtime/key_decoder.h"

#include <cstdlib>
#include <cstring>

namespace runtime {
namespace {

using State = KeyDecoder::State;

// Sequences longer than this are not keys; their rest is read as plain bytes.
constexpr size_t kMaxSequence = 32;

constexpr uint8_t kEsc = 27;
constexpr uint8_t kCtrlAtScanCode = 3;
constexpr uint8_t kUp = 72, kDown = 80, kLeft = 75, kRight = 77, kHome = 71, kEnd = 79, kPgUp = 73,
                  kPgDn = 81, kIns = 82, kDel = 83, kCenter = 76, kF1 = 59, kF6 = 64, kF11 = 133,
                  kF12 = 134, kShiftTab = 15;

void PushKeyWithoutCharacter(KeyDecoder& d, uint8_t scan_code) {
  QueueKeyCode(d, 0);
  QueueKeyCode(d, scan_code);
  d.state = State::kGround;
}

// Alt+key: Esc followed by the key's own byte.
uint8_t AltScanCode(uint8_t b) {
  static constexpr char kRows[][11] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  static constexpr uint8_t kRowStart[] = {16, 30, 44};
  uint8_t lower = (b >= 'A' && b <= 'Z') ? static_cast<uint8_t>(b + 32) : b;
  for (int row = 0; row < 3; ++row) {
    if (const char* at = std::strchr(kRows[row], lower); at != nullptr && lower != 0) {
      return static_cast<uint8_t>(kRowStart[row] + (at - kRows[row]));
    }
  }
  if (b >= '1' && b <= '9') return static_cast<uint8_t>(120 + (b - '1'));
  if (b == '0') return 129;
  if (b == '-') return 130;
  if (b == '=') return 131;
  if (b == 0x0D) return 28;               // Alt+Enter
  if (b == 0x7F || b == 0x08) return 14;  // Alt+Backspace
  return kUnknownKeyCode;
}

// Final bytes shared by CSI and SS3 sequences.
uint8_t LetterKeyCode(uint8_t final) {
  switch (final) {
    case 'A':
      return kUp;
    case 'B':
      return kDown;
    case 'C':
      return kRight;
    case 'D':
      return kLeft;
    case 'E':
      return kCenter;
    case 'H':
      return kHome;
    case 'F':
      return kEnd;
    case 'P':
      return kF1;
    case 'Q':
      return kF1 + 1;
    case 'R':
      return kF1 + 2;
    case 'S':
      return kF1 + 3;
    case 'Z':
      return kShiftTab;
    default:
      return kUnknownKeyCode;
  }
}

// "ESC [ n ~" keys, by their first parameter.
uint8_t TildeKeyCode(int n) {
  switch (n) {
    case 1:
    case 7:
      return kHome;
    case 2:
      return kIns;
    case 3:
      return kDel;
    case 4:
    case 8:
      return kEnd;
    case 5:
      return kPgUp;
    case 6:
      return kPgDn;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return static_cast<uint8_t>(kF1 + n - 11);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return static_cast<uint8_t>(kF6 + n - 17);
    case 23:
      return kF11;
    case 24:
      return kF12;
    default:
      return kUnknownKeyCode;
  }
}

uint8_t CsiKeyCode(const KeyDecoder& d, uint8_t final) {
  if (final != '~') return LetterKeyCode(final);
  char first[sizeof d.params + 1] = {};
  std::memcpy(first, d.params, d.param_len);
  return TildeKeyCode(std::atoi(first));  // stops at ';' before any modifier
}

void StartSequence(KeyDecoder& d, State state) {
  d.state = state;
  d.param_len = 0;
  d.seq_len = 1;
}

}  // namespace

void FeedKeyByte(KeyDecoder& d, uint8_t b) {
  if (d.state != State::kGround && d.state != State::kEsc && ++d.seq_len > kMaxSequence) {
    PushKeyWithoutCharacter(d, kUnknownKeyCode);
  }
  switch (d.state) {
    case State::kGround:
      if (b == kEsc) {
        d.state = State::kEsc;
      } else if (b == 0) {
        // Ctrl-@ (Ctrl-Space): a code of 0 is the first half of a key
        // without a character, so it reads as the PC keyboard gave it, 0 3.
        PushKeyWithoutCharacter(d, kCtrlAtScanCode);
      } else {
        QueueKeyCode(d, b);
      }
      return;
    case State::kEsc:
      if (b == '[') {
        StartSequence(d, State::kCsi);
      } else if (b == 'O') {
        StartSequence(d, State::kSs3);
      } else if (b == kEsc) {
        QueueKeyCode(d, kEsc);  // Esc pressed twice: the first one is a lone Esc
      } else {
        PushKeyWithoutCharacter(d, AltScanCode(b));
      }
      return;
    case State::kCsi:
      if (b == '[' && d.seq_len == 2) {
        d.state = State::kCsiBracket;  // the Linux console's F1..F5: ESC [ [ A..E
      } else if (b >= 0x20 && b <= 0x3F) {
        if (d.param_len < sizeof d.params) d.params[d.param_len++] = static_cast<char>(b);
      } else if (b >= 0x40 && b <= 0x7E) {
        PushKeyWithoutCharacter(d, CsiKeyCode(d, b));
      } else {
        break;  // not part of a sequence
      }
      return;
    case State::kCsiBracket:
      if (b >= 0x20 && b <= 0x7E) {
        PushKeyWithoutCharacter(
            d, b >= 'A' && b <= 'E' ? static_cast<uint8_t>(kF1 + (b - 'A')) : kUnknownKeyCode);
        return;
      }
      break;
    case State::kSs3:
      if (b >= 0x40 && b <= 0x7E) {
        PushKeyWithoutCharacter(d, LetterKeyCode(b));
        return;
      }
      if (b >= 0x20 && b <= 0x3F) return;  // modifier digits, as in ESC O 2 P
      break;
  }
  // A byte that cannot continue the open sequence ends it as an unknown key
  // and then counts on its own.
  PushKeyWithoutCharacter(d, kUnknownKeyCode);
  FeedKeyByte(d, b);
}

void FeedKeyTimeout(KeyDecoder& d) {
  if (d.state == State::kEsc) {
    QueueKeyCode(d, kEsc);
    d.state = State::kGround;
  } else if (d.state != State::kGround) {
    PushKeyWithoutCharacter(d, kUnknownKeyCode);
  }
}

// Full only where a console's held key comes as one event with a large
// repeat count: one byte completes at most four codes (a sequence it breaks,
// then its own key), and the reader takes them after each byte.
void QueueKeyCode(KeyDecoder& d, uint8_t code) {
  if (d.count == sizeof d.queue) return;
  d.queue[(d.head + d.count) % sizeof d.queue] = code;
  ++d.count;
}

uint8_t TakeKeyCode(KeyDecoder& d) {
  uint8_t code = d.queue[d.head];
  d.head = (d.head + 1) % sizeof d.queue;
  --d.count;
  return code;
}

}  // namespace runtime

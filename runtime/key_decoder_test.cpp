/*
 * Feeds byte strings to the decoder and compares the key codes it queues. Each table case goes
 * through Decode, which stands in for the key reader: it hands over one byte at a time, empties
 * the queue after each, and reports the end of the escape delay once, after the last. A separate
 * test drives a decoder by hand to look at it between bytes.
 */
#include "runtime/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/test_support.h"

namespace runtime {
namespace {

// Feeds `bytes` as one burst, then lets the escape delay pass; returns every
// code read.
std::vector<int> Decode(const std::string& bytes) {
  KeyDecoder d;
  std::vector<int> codes;
  auto take = [&] {
    while (HasKeyCode(d)) codes.push_back(TakeKeyCode(d));
  };
  for (char c : bytes) {
    FeedKeyByte(d, static_cast<uint8_t>(c));
    take();
  }
  // Turns a pending lone Esc into 27 and a sequence cut short into 0 and kUnknownKeyCode; with no
  // sequence open it does nothing.
  FeedKeyTimeout(d);
  take();
  EXPECT_FALSE(InKeySequence(d));
  return codes;
}

struct Case {
  const char* name;
  std::string bytes;
  std::vector<int> codes;
};

using test_support::PrintTo;

class KeyDecoderTest : public testing::TestWithParam<Case> {};

TEST_P(KeyDecoderTest, GivesTheCodesAKeyboardWould) {
  EXPECT_EQ(Decode(GetParam().bytes), GetParam().codes);
}

// ctrl_at gives its length because the string would otherwise end at the zero byte. The literal in
// alt_letters_and_enter is split so that the A is not taken as another hex digit of the escape
// before it.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyDecoderTest,
    testing::Values(Case{"plain_bytes", "a\r\x03\x1a\n", {'a', 13, 3, 26, 10}},
                    Case{"lone_esc", "\x1b", {27}},
                    Case{"ctrl_at", std::string("\0x", 2), {0, 3, 'x'}},
                    Case{"esc_twice", "\x1b\x1b", {27, 27}},
                    Case{"cursor_keys", "\x1b[A\x1b[B\x1b[C\x1b[D", {0, 72, 0, 80, 0, 77, 0, 75}},
                    Case{"ss3_cursor_home_end", "\x1bOA\x1bOH\x1bOF", {0, 72, 0, 71, 0, 79}},
                    Case{"tilde_keys",
                         "\x1b[2~\x1b[3~\x1b[5~\x1b[6~\x1b[1~\x1b[4~",
                         {0, 82, 0, 83, 0, 73, 0, 81, 0, 71, 0, 79}},
                    Case{"function_keys",
                         "\x1bOP\x1bOS\x1b[15~\x1b[17~\x1b[21~\x1b[23~\x1b[24~",
                         {0, 59, 0, 62, 0, 63, 0, 64, 0, 68, 0, 133, 0, 134}},
                    Case{"linux_console_f1", "\x1b[[A", {0, 59}},
                    Case{"modified_keys", "\x1b[1;5A\x1b[1;2P\x1b[15;3~", {0, 72, 0, 59, 0, 63}},
                    Case{"alt_letters_and_enter",
                         "\x1bq\x1b"
                         "A\x1b\r",
                         {0, 16, 0, 30, 0, 28}},
                    Case{"unknown_sequence", "\x1b[99~", {0, kUnknownKeyCode}},
                    Case{"esc_bracket_cut_short", "\x1b[", {0, kUnknownKeyCode}},
                    Case{"sequence_broken_by_enter", "\x1b[1\r", {0, kUnknownKeyCode, 13}},
                    Case{"sequence_broken_by_esc", "\x1b[1\x1b", {0, kUnknownKeyCode, 27}},
                    Case{"overlong_sequence_ends_as_a_key", "\x1b[" + std::string(40, '1') + "A",
                         [] {
                           std::vector<int> v{0, kUnknownKeyCode};
                           // The '[' sets seq_len to 1, so 31 digits bring it to the limit of 32.
                           // The 32nd ends the sequence and is itself read as a plain byte, which
                           // leaves 40 - 31 = 9 digits.
                           v.insert(v.end(), 9, '1');
                           v.push_back('A');
                           return v;
                         }()}),
    test_support::CaseName());

TEST(KeyDecoder, SequenceSplitAcrossReadsIsStillOneKey) {
  KeyDecoder d;
  FeedKeyByte(d, 0x1b);
  EXPECT_TRUE(InKeySequence(d));
  EXPECT_FALSE(HasKeyCode(d));
  FeedKeyByte(d, '[');
  EXPECT_FALSE(HasKeyCode(d));
  FeedKeyByte(d, 'A');
  // Must stop the test on failure: TakeKeyCode does not check for an empty queue, and its unsigned
  // count would wrap.
  ASSERT_TRUE(HasKeyCode(d));
  EXPECT_EQ(TakeKeyCode(d), 0);
  EXPECT_EQ(TakeKeyCode(d), 72);
  EXPECT_FALSE(HasKeyCode(d));
}

}  // namespace
}  // namespace runtime

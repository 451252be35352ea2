/*
 * Writes through text outputs into a local socket pair and checks the pieces that come out at the
 * other end, so that the boundaries between hand-overs count as well as the bytes. The error
 * status lives outside the outputs, so the fixture clears it before and after each test.
 */
#include "runtime/text_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "runtime/error_status.h"

namespace runtime {
namespace {

// A device that keeps the boundaries of what it is handed: each hand-over is
// one packet on a sequenced-packet socket.
struct PacketDevice {
  int ends[2];
  PacketDevice() { socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends); }
  ~PacketDevice() {
    close(ends[0]);
    close(ends[1]);
  }
  int fd() const { return ends[0]; }
  std::vector<std::string> Pieces() {
    std::vector<std::string> pieces;
    // Once the queue is drained, recv fails instead of waiting, which ends the loop. A later call
    // returns only what arrived since.
    fcntl(ends[1], F_SETFL, O_NONBLOCK);
    char buf[4096];
    ssize_t n;
    while ((n = recv(ends[1], buf, sizeof buf, 0)) > 0) pieces.emplace_back(buf, n);
    return pieces;
  }
};

TextOutput OutputOn(int fd, bool convert_to_utf8 = false) {
  TextOutput out;
  out.handle = fd;
  out.convert_to_utf8 = convert_to_utf8;
  return out;
}

class TextOutputTest : public testing::Test {
 protected:
  void SetUp() override { ClearErrorStatus(); }
  void TearDown() override { ClearErrorStatus(); }
};

TEST_F(TextOutputTest, LineEndHandsOverTheWholeLineInOnePiece) {
  PacketDevice device;
  TextOutput out = OutputOn(device.fd());
  for (std::string_view part : {"\x0F", "   7", " = ", "ABC"}) WriteChars(out, part);
  EXPECT_TRUE(device.Pieces().empty()) << "nothing may reach the device before the line end";
  EXPECT_TRUE(EndLine(out));
  EXPECT_EQ(device.Pieces(), std::vector<std::string>{"\x0F   7 = ABC\r\n"});
}

TEST_F(TextOutputTest, LongLinesReachTheDeviceIn128BytePieces) {
  struct Case {
    size_t chars;  // before the line end
    std::vector<size_t> pieces;
  };
  // The line end adds two bytes: 126 + 2 fills the buffer exactly, and the closing hand-over finds
  // it empty and sends nothing. With 127 the CR fills it and the LF goes alone; 300 + 2 = 128 +
  // 128 + 46.
  for (const Case& c :
       {Case{126, {128}}, Case{127, {128, 1}}, Case{128, {128, 2}}, Case{300, {128, 128, 46}}}) {
    PacketDevice device;
    TextOutput out = OutputOn(device.fd());
    WriteChars(out, std::string(c.chars, 'x'));
    EndLine(out);
    std::vector<size_t> sizes;
    for (const auto& piece : device.Pieces()) sizes.push_back(piece.size());
    EXPECT_EQ(sizes, c.pieces) << c.chars << " characters";
  }
}

TEST_F(TextOutputTest, ScreenShowsCp437AsUtf8) {
  PacketDevice device;
  TextOutput out = OutputOn(device.fd(), true);
  // The literal is split because the hex escape would otherwise take in the following "c" as
  // another digit.
  WriteChars(out,
             "dr\x81"
             "cken");
  EndLine(out);
  EXPECT_EQ(device.Pieces(), std::vector<std::string>{"drücken\r\n"});
}

TEST_F(TextOutputTest, AFailedHandOverSetsTheStatusAndNothingMoreIsWritten) {
  TextOutput out = OutputOn(open("/dev/full", O_WRONLY | O_CLOEXEC));
  WriteChars(out, "first line");
  // Still true, as the status was clear when the line end began; the ten characters fail only in
  // its hand-over.
  EXPECT_TRUE(EndLine(out));
  EXPECT_EQ(ErrorStatus(), ENOSPC);
  close(static_cast<int>(out.handle));

  // The same output on a working device: every later write is skipped.
  PacketDevice device;
  out.handle = device.fd();
  WriteChars(out, "a");
  WriteChars(out, std::string(200, 'b'));
  EXPECT_FALSE(EndLine(out));
  // Flushing does not test the status; nothing goes out because the failed hand-over emptied the
  // buffer and the skipped writes added nothing.
  FlushTextOutput(out);
  EXPECT_TRUE(device.Pieces().empty());
}

}  // namespace
}  // namespace runtime

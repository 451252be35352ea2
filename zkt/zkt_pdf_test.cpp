// zkt pdf: captured printer output becomes a well-formed PDF whose pages
// follow the printer's lines, form feeds and condensed print.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/test_support.h"
#include "tests/zkt_runner.h"

namespace {

using test_support::ReadFile;
using test_support::TempDir;
using test_support::WriteFile;
using zkt_test::RunZkt;
using zkt_test::ZktRun;

// Checks the PDF's frame and its cross-reference table, in which every
// object in use must start at the offset given; returns the number of page
// objects, or -1 when the file is not sound.
int CountPages(const std::string& pdf) {
  if (!pdf.starts_with("%PDF-1.") || !pdf.ends_with("%%EOF\n")) return -1;
  size_t startxref = pdf.rfind("startxref\n");
  if (startxref == std::string::npos) return -1;
  size_t xref = std::stoul(pdf.substr(startxref + 10));
  size_t first = 0, count = 0;
  if (xref >= pdf.size() || std::sscanf(pdf.c_str() + xref, "xref\n%zu %zu", &first, &count) != 2) {
    return -1;
  }
  size_t at = pdf.find('\n', xref + 5) + 1;
  int pages = 0;
  for (size_t i = 0; i < count; ++i, at += 20) {
    std::string entry = pdf.substr(at, 20);
    if (entry.size() != 20 || (entry[17] != 'n' && entry[17] != 'f')) return -1;
    if (entry[17] == 'f') continue;
    size_t offset = std::stoul(entry.substr(0, 10));
    std::string head = std::to_string(first + i) + " 0 obj";
    if (pdf.compare(offset, head.size(), head) != 0) return -1;
    size_t end = pdf.find("endobj", offset);
    std::string object = pdf.substr(offset, end - offset);
    size_t type = object.find("/Type /Page");
    if (type != std::string::npos && object[type + 11] != 's') ++pages;
  }
  return pages;
}

std::string Repeat(const std::string& line, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += line;
  return out;
}

// SI and 109 characters, more than the longest title line has.
const std::string kWideLine = "\x0F" + std::string("1360 = ABCD = ") + std::string(40, 'N') +
                              " = 123456 = " + std::string(43, 'B') + "\r\n";
// The same line without SI.
const std::string kPicaLine = kWideLine.substr(1);

struct PdfCase {
  const char* name;
  std::string printout;
  int pages;
};

using test_support::PrintTo;

class PdfTest : public testing::TestWithParam<PdfCase> {};

TEST_P(PdfTest, HasAPageForEverySixtySixLinesAndEveryFormFeed) {
  ASSERT_EQ(kWideLine.size(), 112u);
  TempDir dir;
  WriteFile(dir / "LPT1", GetParam().printout);
  ZktRun run = RunZkt({"pdf", "-o", "list.pdf"}, {}, dir.path);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "list.pdf: " + std::to_string(GetParam().pages) +
                         (GetParam().pages == 1 ? " page\n" : " pages\n"));
  std::string pdf = ReadFile(dir / "list.pdf");
  EXPECT_EQ(CountPages(pdf), GetParam().pages);
  if (!GetParam().printout.empty()) {
    EXPECT_NE(pdf.find("DejaVuSansMono"), std::string::npos) << "the font is not embedded";
  }
}

std::string EveryByte() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Printouts, PdfTest,
    testing::Values(
        PdfCase{"nothing_printed", "", 1}, PdfCase{"one_line", "\x0F   1 = A = B = C = D\r\n", 1},
        PdfCase{"sixty_six_lines", Repeat("line\r\n", 66), 1},
        PdfCase{"sixty_seven_lines", Repeat("line\r\n", 67), 2},
        PdfCase{"bare_line_feeds", Repeat("line\n", 67), 2},
        PdfCase{"full_list_in_condensed_print", Repeat(kWideLine, 1360), 21},
        // 109 characters fit in condensed print, not at 10 to the inch.
        PdfCase{"condensed_lines_fit", Repeat(kWideLine, 66), 1},
        PdfCase{"the_same_lines_in_pica_wrap", Repeat(kPicaLine, 66), 2},
        PdfCase{"dc2_ends_condensed_print", Repeat("\x12" + kPicaLine, 66), 2},
        PdfCase{"condensed_print_stays_on", std::string("\x0F").append(Repeat(kPicaLine, 66)), 1},
        PdfCase{"form_feed_starts_a_page", "first\r\n\x0Csecond\r\n", 2},
        PdfCase{"form_feed_at_the_end", "first\r\n\x0C", 1},
        PdfCase{"two_form_feeds_leave_a_blank_page", "first\r\n\x0C\x0C", 2},
        PdfCase{"carriage_return_alone_overprints", Repeat("abc\rxyz", 100) + "\r\n", 1},
        PdfCase{"every_byte_drawn", EveryByte(), 2}),
    test_support::CaseName());

TEST(Pdf, ReadsTheStandardInputAndLeavesNoFileOnFailure) {
  TempDir dir;
  ZktRun run = RunZkt({"pdf", "-", "--output", "in.pdf"}, Repeat("line\r\n", 70), dir.path);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(CountPages(ReadFile(dir / "in.pdf")), 2);

  ZktRun missing = RunZkt({"pdf", "-o", "none.pdf"}, {}, dir.path);
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("zkt pdf: cannot read LPT1: No such file or directory"),
            std::string::npos)
      << missing.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "none.pdf"));
}

}  // namespace

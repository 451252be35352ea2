// zkt pdf: captured printer output becomes a well-formed PDF whose pages
// follow the printer's lines, form feeds and condensed print, and whose
// text a print queue's level-2 PostScript keeps; what is no printout, or
// nothing at all, is said.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/cp437.h"
#include "tests/pty_harness.h"
#include "tests/table_builder.h"
#include "tests/test_support.h"
#include "tests/zkt_runner.h"

namespace {

namespace fs = std::filesystem;
using test_support::ReadFile;
using test_support::TempDir;
using test_support::WriteFile;
using zkt_test::RunZkt;
using zkt_test::ZktRun;

// Reads the PDF's frame and its cross-reference table, in which every
// object in use must start at the offset given, into `objects`: each
// object's text after "N 0 obj" up to "endobj", by number. False when the
// file is not sound.
bool ReadObjects(const std::string& pdf, std::map<int, std::string>& objects) {
  if (!pdf.starts_with("%PDF-1.") || !pdf.ends_with("%%EOF\n")) return false;
  size_t startxref = pdf.rfind("startxref\n");
  if (startxref == std::string::npos) return false;
  size_t xref = std::stoul(pdf.substr(startxref + 10));
  size_t first = 0, count = 0;
  if (xref >= pdf.size() || std::sscanf(pdf.c_str() + xref, "xref\n%zu %zu", &first, &count) != 2) {
    return false;
  }
  size_t at = pdf.find('\n', xref + 5) + 1;
  for (size_t i = 0; i < count; ++i, at += 20) {
    std::string entry = pdf.substr(at, 20);
    if (entry.size() != 20 || (entry[17] != 'n' && entry[17] != 'f')) return false;
    if (entry[17] == 'f') continue;
    size_t offset = std::stoul(entry.substr(0, 10));
    std::string head = std::to_string(first + i) + " 0 obj";
    if (pdf.compare(offset, head.size(), head) != 0) return false;
    size_t end = pdf.find("endobj", offset);
    objects[static_cast<int>(first + i)] =
        pdf.substr(offset + head.size(), end - offset - head.size());
  }
  return true;
}

bool IsPage(const std::string& object) {
  size_t type = object.find("/Type /Page");
  return type != std::string::npos && object[type + 11] != 's';
}

// The number of page objects, or -1 when the file is not sound.
int CountPages(const std::string& pdf) {
  std::map<int, std::string> objects;
  if (!ReadObjects(pdf, objects)) return -1;
  int pages = 0;
  for (const auto& [number, object] : objects) pages += IsPage(object);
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

// The layout holds for any bytes, printout or not (--force).
TEST_P(PdfTest, HasAPageForEverySixtySixLinesAndEveryFormFeed) {
  ASSERT_EQ(kWideLine.size(), 112u);
  TempDir dir;
  WriteFile(dir / "LPT1", GetParam().printout);
  ZktRun run = RunZkt({"pdf", "--force", "-o", "list.pdf"}, {}, dir.path);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "list.pdf: " + std::to_string(GetParam().pages) +
                         (GetParam().pages == 1 ? " page\n" : " pages\n"));
  std::string pdf = ReadFile(dir / "list.pdf");
  EXPECT_EQ(CountPages(pdf), GetParam().pages);
  EXPECT_NE(pdf.find("DejaVuSansMono"), std::string::npos) << "the font is not embedded";
  EXPECT_EQ(pdf.find("/Transparency"), std::string::npos) << "a transparency group";
}

std::string EveryByte() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Printouts, PdfTest,
    testing::Values(
        PdfCase{"one_line", "\x0F   1 = A = B = C = D\r\n", 1},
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

// Title lines `from` to `to` as titlelist prints them.
std::string Lines(int from, int to) {
  std::string lines;
  for (int n = from; n <= to; ++n) {
    char number[8];
    std::snprintf(number, sizeof number, "%4d", n);
    lines += "\x0F" + std::string(number) + " = K = Titel " + std::to_string(n) + " = 1 = Z\r\n";
  }
  return lines;
}

// What zkt pdf makes of what it is given: a printout of one run or more, or
// nothing, or something else.
struct GivenCase {
  const char* name;
  std::string given;
  std::vector<std::string> flags;
  int status;
  std::string message;  // part of the standard error; "": none at all
  int pages;            // of the PDF written; 0: none is
};

class GivenTest : public testing::TestWithParam<GivenCase> {};

TEST_P(GivenTest, SaysWhatItWasGivenWhenItIsNotOnePrintout) {
  const GivenCase& c = GetParam();
  TempDir dir;
  WriteFile(dir / "LPT1", c.given);
  std::vector<std::string> args = {"pdf"};
  args.insert(args.end(), c.flags.begin(), c.flags.end());
  args.insert(args.end(), {"-o", "list.pdf"});
  ZktRun run = RunZkt(args, {}, dir.path);
  EXPECT_EQ(run.status, c.status) << run.err;
  if (c.message.empty()) {
    EXPECT_EQ(run.err, "");
  } else {
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
  if (c.pages == 0) {
    EXPECT_FALSE(fs::exists(dir / "list.pdf"));
  } else {
    EXPECT_EQ(CountPages(ReadFile(dir / "list.pdf")), c.pages);
  }
}

std::string AReferenceFile() {
  table_builder::Table table(tables::kKennungSpec, 20);
  for (uint16_t n = 1; n <= 20; ++n) table.Put(n, n, "K" + std::to_string(n));
  return table.bytes;
}

const std::string kNotAPrintout =
    "zkt pdf: LPT1 does not look like titlelist's printout: it does not begin with SI (0x0F), "
    "the line number 1 in four places and \" = \"; --force renders it all the same\n";

INSTANTIATE_TEST_SUITE_P(
    Inputs, GivenTest,
    testing::Values(
        GivenCase{"one_run", Lines(1, 3), {}, 0, "", 1},
        // Esc, or titlelist could print nothing.
        GivenCase{"nothing", "", {}, 1, "zkt pdf: LPT1 is empty: nothing was printed into it", 0},
        GivenCase{"nothing_even_with_force",
                  "",
                  {"--force"},
                  1,
                  "zkt pdf: LPT1 is empty: nothing was printed into it",
                  0},
        GivenCase{"a_text_file", "# titlelist\n\nA README.\n", {}, 1, kNotAPrintout, 0},
        GivenCase{"a_text_file_with_force", "# titlelist\n\nA README.\n", {"--force"}, 0, "", 1},
        GivenCase{"a_reference_file", AReferenceFile(), {}, 1, kNotAPrintout, 0},
        GivenCase{"a_run_that_starts_at_2", Lines(2, 3), {}, 1, kNotAPrintout, 0},
        GivenCase{"a_number_left_out",
                  Lines(1, 2) + Lines(4, 4),
                  {},
                  1,
                  "zkt pdf: LPT1 does not look like titlelist's printout: its title line 3 is "
                  "numbered 4 after 2",
                  0},
        // titlelist adds every run to LPT1; none of them is lost.
        GivenCase{"two_runs",
                  Lines(1, 70) + Lines(1, 70),
                  {},
                  0,
                  "zkt pdf: note: LPT1 holds 2 runs of titlelist, one after the other (70 and "
                  "70 lines), and all of them are rendered",
                  3},
        GivenCase{"runs_cut_short",
                  Lines(1, 3) + Lines(1, 2) + Lines(1, 1),
                  {},
                  0,
                  "LPT1 holds 3 runs of titlelist, one after the other (3, 2 and 1 lines)",
                  1},
        // A text is its bytes as stored: a line end in one starts no line.
        GivenCase{"a_text_holding_a_line_end",
                  "\x0F   1 = K = Ti\r\ntel = 1 = Z\r\n" + Lines(2, 2),
                  {},
                  0,
                  "",
                  1},
        // A hand-over that failed ends the printout in the middle of a line.
        GivenCase{"a_last_line_cut_off", Lines(1, 2) + "\x0F   3 = K = Ti", {}, 0, "", 1}),
    test_support::CaseName());

// The printout of the example data as a person reads it: each line in
// UTF-8, without the spaces, SI and line end around it.
std::vector<std::string> ExpectedListLines() {
  std::vector<std::string> lines;
  std::istringstream in(
      runtime::Cp437ToUtf8(ReadFile(test_support::ExamplesDir() / "expected-printout")));
  for (std::string line; std::getline(in, line);) {
    const char* blank = " \r\f\x0F";
    size_t first = line.find_first_not_of(blank);
    if (first != std::string::npos) {
      lines.push_back(line.substr(first, line.find_last_not_of(blank) - first + 1));
    }
  }
  return lines;
}

// The PDF tools get this long: ps2write at 300 dpi takes its time.
constexpr std::chrono::seconds kToolTime{90};

// Which of Ghostscript and pdftotext cannot be run here, in words; "" when
// both can.
std::string MissingTools() {
  TempDir dir;
  std::string missing;
  if (pty_harness::RunCommand({"gs", "--version"}, dir.path, kToolTime).status != 0) {
    missing += "gs (Debian's package ghostscript) is not installed";
  }
  if (pty_harness::RunCommand({"pdftotext", "-v"}, dir.path, kToolTime).status != 0) {
    missing += std::string(missing.empty() ? "" : "; ") +
               "pdftotext (Debian's package poppler-utils) is not installed";
  }
  return missing;
}

// Skips the test for `missing` tools, or fails it where they are required
// (TITLELIST_PDF_TOOLS_REQUIRED=1, as in CI).
#define REQUIRE_PDF_TOOLS()                                                        \
  do {                                                                             \
    const std::string missing = MissingTools();                                    \
    if (missing.empty()) break;                                                    \
    if (std::getenv("TITLELIST_PDF_TOOLS_REQUIRED") != nullptr) FAIL() << missing; \
    GTEST_SKIP() << missing;                                                       \
  } while (false)

// The lines of the text of the PDF at `pdf`, as a person reads them
// (pdftotext -layout), without the empty ones and the spaces around them.
std::vector<std::string> PdfLines(const fs::path& pdf) {
  const fs::path text = pdf.string() + ".txt";
  pty_harness::CommandRun run = pty_harness::RunCommand(
      {"pdftotext", "-layout", pdf.string(), text.string()}, pdf.parent_path(), kToolTime);
  EXPECT_EQ(run.status, 0) << run.output;
  std::vector<std::string> lines;
  std::istringstream in(ReadFile(text));
  for (std::string line; std::getline(in, line);) {
    const char* blank = " \f";
    size_t first = line.find_first_not_of(blank);
    if (first != std::string::npos) {
      lines.push_back(line.substr(first, line.find_last_not_of(blank) - first + 1));
    }
  }
  return lines;
}

TEST(Pdf, WritesTheStandardOutputForADash) {
  TempDir dir;
  fs::copy_file(test_support::ExamplesDir() / "expected-printout", dir / "LPT1");
  ZktRun run = RunZkt({"pdf", "LPT1", "-o", "-"}, {}, dir.path);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(CountPages(run.out), 21);
  EXPECT_FALSE(fs::exists(dir / "-")) << "a file named -";

  REQUIRE_PDF_TOOLS();
  WriteFile(dir / "out.pdf", run.out);
  EXPECT_EQ(PdfLines(dir / "out.pdf"), ExpectedListLines());
}

TEST(Pdf, ReadsTheStandardInputAndLeavesNoFileOnFailure) {
  TempDir dir;
  ZktRun run = RunZkt({"pdf", "-", "--output", "in.pdf"}, Lines(1, 70), dir.path);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(CountPages(ReadFile(dir / "in.pdf")), 2);

  ZktRun missing = RunZkt({"pdf", "-o", "none.pdf"}, {}, dir.path);
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("zkt pdf: cannot read LPT1: No such file or directory"),
            std::string::npos)
      << missing.err;
  EXPECT_FALSE(fs::exists(dir / "none.pdf"));
}

// The number N of "KEY N 0 R" in `object`, or -1.
int Reference(const std::string& object, const std::string& key) {
  const size_t at = object.find(key + " ");
  return at == std::string::npos ? -1 : std::atoi(object.c_str() + at + key.size() + 1);
}

// What a print queue's page filter makes of a PDF when it fits each page to
// the printer's paper: the page's content becomes a form, drawn on a new
// page, that keeps the page's resources and its /Group. Written as an
// update appended to the file, which readers take in place of the objects
// it replaces; "" when the file cannot be read.
std::string PlacedAsForms(const std::string& pdf) {
  std::map<int, std::string> objects;
  if (!ReadObjects(pdf, objects)) return "";
  int next = objects.rbegin()->first + 1;
  std::string update;
  std::vector<std::pair<int, size_t>> offsets;
  auto add = [&](int number, const std::string& body) {
    offsets.emplace_back(number, pdf.size() + update.size());
    update += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
  };
  for (const auto& [number, page] : objects) {
    if (!IsPage(page)) continue;
    const std::string& content = objects[Reference(page, "/Contents")];
    const size_t data = content.find("stream\n") + 7;
    const std::string stream = content.substr(data, content.rfind("\nendstream") - data);
    const size_t box = page.find("/MediaBox");
    const std::string media_box = page.substr(box + 9, page.find(']', box) + 1 - box - 9);
    const size_t group = page.find("/Group <<");
    const std::string group_entry =
        group == std::string::npos ? "" : page.substr(group, page.find(">>", group) + 2 - group);
    const std::string filter =
        content.find("/FlateDecode") == std::string::npos ? "" : " /Filter /FlateDecode";
    const int form = next++, resources = next++, contents = next++;
    add(form, "<< /Type /XObject /Subtype /Form /BBox" + media_box + " /Resources " +
                  std::to_string(Reference(page, "/Resources")) + " 0 R " + group_entry + filter +
                  " /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream +
                  "\nendstream");
    add(resources, "<< /XObject << /Page " + std::to_string(form) + " 0 R >> >>");
    const std::string draw = "q /Page Do Q";
    add(contents,
        "<< /Length " + std::to_string(draw.size()) + " >>\nstream\n" + draw + "\nendstream");
    add(number, "<< /Type /Page /Parent " + std::to_string(Reference(page, "/Parent")) +
                    " 0 R /MediaBox" + media_box + " /Contents " + std::to_string(contents) +
                    " 0 R /Resources " + std::to_string(resources) + " 0 R >>");
  }
  const size_t xref = pdf.size() + update.size();
  update += "xref\n";
  for (const auto& [number, offset] : offsets) {
    char entry[32];
    std::snprintf(entry, sizeof entry, "%d 1\n%010zu 00000 n \n", number, offset);
    update += entry;
  }
  const std::string trailer = pdf.substr(pdf.rfind("trailer"));
  update += "trailer\n<< /Size " + std::to_string(next) + " /Root " +
            std::to_string(Reference(trailer, "/Root")) + " 0 R /Prev " +
            std::to_string(std::stoul(pdf.substr(pdf.rfind("startxref\n") + 10))) +
            " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf + update;
}

// How a queue with a driver for a PostScript printer gets the PDF to its
// printer: its pdftops filter runs Ghostscript's level-2 conversion on it,
// as it is or with its pages first placed on the paper as forms.
struct QueueCase {
  const char* name;
  bool placed_as_forms;
};

class QueueTest : public testing::TestWithParam<QueueCase> {};

// Level 2 has no transparency: Ghostscript paints whatever is in a
// transparency group as a 300-dpi image, and the text is gone.
TEST_P(QueueTest, Level2PostScriptKeepsTheListAsText) {
  REQUIRE_PDF_TOOLS();
  TempDir dir;
  fs::copy_file(test_support::ExamplesDir() / "expected-printout", dir / "LPT1");
  ZktRun run = RunZkt({"pdf", "-o", "list.pdf"}, {}, dir.path);
  ASSERT_EQ(run.status, 0) << run.err;
  std::string pdf = ReadFile(dir / "list.pdf");
  // A font and 21 pages of text: some 70 KB.
  EXPECT_LT(pdf.size(), 150000u);
  if (GetParam().placed_as_forms) pdf = PlacedAsForms(pdf);
  WriteFile(dir / "queued.pdf", pdf);
  // What the queue passes on to Ghostscript still holds the list as text.
  ASSERT_EQ(PdfLines(dir / "queued.pdf"), ExpectedListLines());

  pty_harness::CommandRun ps =
      pty_harness::RunCommand({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=ps2write",
                               "-dLanguageLevel=2", "-r300", "-sOutputFile=list.ps", "queued.pdf"},
                              dir.path, kToolTime);
  ASSERT_EQ(ps.status, 0) << ps.output;
  // Text takes some 20 KB a page; an image of the page takes hundreds.
  EXPECT_LT(fs::file_size(dir / "list.ps"), 1500000u);
  pty_harness::CommandRun back =
      pty_harness::RunCommand({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
                               "-sOutputFile=back.pdf", "list.ps"},
                              dir.path, kToolTime);
  ASSERT_EQ(back.status, 0) << back.output;
  EXPECT_EQ(PdfLines(dir / "back.pdf"), ExpectedListLines());
}

INSTANTIATE_TEST_SUITE_P(Queues, QueueTest,
                         testing::Values(QueueCase{"pdf_as_it_is", false},
                                         QueueCase{"pages_placed_as_forms", true}),
                         test_support::CaseName());

}  // namespace

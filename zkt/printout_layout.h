// Where a dot-matrix printer puts each character of captured printer output
// on A4 paper. Only the line ends, the form feed and the condensed-print
// switches act; every other byte prints as its code page 437 character.
//
// The page holds 66 lines at 6 lines per inch, one 11-inch form of
// continuous paper, centred on the A4 sheet. Characters are 10 to the inch,
// or 17 to the inch in condensed print (SI 0x0F on, DC2 0x12 off, staying in
// force across lines), so a 109-character condensed line fits the width. A
// line that reaches the right margin goes on at the start of the next line.
#pragma once

#include <string_view>
#include <vector>

namespace zkt {

inline constexpr double kPageWidth = 595.28;  // A4 portrait, in points
inline constexpr double kPageHeight = 841.89;
inline constexpr double kLinePitch = 72.0 / 6;
inline constexpr int kLinesPerPage = 66;
inline constexpr double kSideMargin = 36;  // half an inch left and right
inline constexpr double kTopMargin = (kPageHeight - kLinesPerPage * kLinePitch) / 2;
inline constexpr double kPicaPitch = 72.0 / 10;
inline constexpr double kCondensedPitch = 72.0 / 17;

struct PlacedChar {
  double x;  // from the left margin, in points
  int line;  // 0 to 65 from the top
  char32_t ch;
  bool condensed;
};

struct PrintedPage {
  std::vector<PlacedChar> chars;  // spaces left out
};

// The pages that `bytes` fill: CR returns the carriage, LF moves to the start
// of the next line (a bare LF too), FF starts a new page. A last page that
// nothing was printed on after a form feed or the 66th line is not counted;
// empty output still gives one blank page.
std::vector<PrintedPage> LayOutPrintout(std::string_view bytes);

}  // namespace zkt

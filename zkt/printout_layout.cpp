/*
 * Walks the captured bytes once, moving a Carriage that holds the page being filled, its line and
 * its horizontal position. Control bytes move the carriage or switch the pitch; the others are
 * placed at its position and push it right by one pitch. Finished pages collect in print order.
 */
#include "zkt/printout_layout.h"

#include <cstdint>

#include "runtime/cp437.h"

namespace zkt {
namespace {

constexpr char kCarriageReturn = 0x0D;
constexpr char kLineFeed = 0x0A;
constexpr char kFormFeed = 0x0C;
constexpr char kCondensedOn = 0x0F;   // SI
constexpr char kCondensedOff = 0x12;  // DC2
constexpr double kLineWidth = kPageWidth - 2 * kSideMargin;

struct Carriage {
  std::vector<PrintedPage> pages;
  PrintedPage page;
  bool page_used = false;  // a line was fed or a character printed on it
  int line = 0;
  double x = 0;
  bool condensed = false;

  void NewPage() {
    pages.push_back(std::move(page));
    // The moved-from page is reset before reuse; condensed is left alone, so the mode carries over
    // to the next page.
    page = {};
    page_used = false;
    line = 0;
    x = 0;
  }
  void FeedLine() {
    x = 0;
    if (++line == kLinesPerPage) {
      NewPage();
    } else {
      page_used = true;
    }
  }
};

}  // namespace

std::vector<PrintedPage> LayOutPrintout(std::string_view bytes) {
  Carriage c;
  for (char byte : bytes) {
    switch (byte) {
      case kCarriageReturn:
        c.x = 0;
        break;
      case kLineFeed:
        c.FeedLine();
        break;
      case kFormFeed:
        c.NewPage();
        break;
      case kCondensedOn:
        c.condensed = true;
        break;
      case kCondensedOff:
        c.condensed = false;
        break;
      default: {
        // In pica 72 characters fit in 523.28 points; the 73rd would end at 525.6, so it goes to
        // the next line.
        double pitch = c.condensed ? kCondensedPitch : kPicaPitch;
        // A small allowance so that a line of exactly the width still fits.
        if (c.x + pitch > kLineWidth + 0.01) c.FeedLine();
        char32_t ch = runtime::Cp437Glyph(static_cast<uint8_t>(byte));
        if (ch != U' ') c.page.chars.push_back({c.x, c.line, ch, c.condensed});
        // A space is not stored, yet it counts as printing, so a page of spaces alone is kept.
        c.page_used = true;
        c.x += pitch;
      }
    }
  }
  if (c.page_used || c.pages.empty()) c.pages.push_back(std::move(c.page));
  return c.pages;
}

}  // namespace zkt

#include "listing/title_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/table_builder.h"

namespace listing {
namespace {

using table_builder::TableSet;

TEST(FindKey, LowestRecordWinsWithinTheFirst1360) {
  TableSet t;
  t.valoren.Put(3, 500, "A");
  t.valoren.Put(7, 500, "B");
  t.valoren.Put(1360, 600, "C");
  t.valoren.Put(1361, 700, "D");
  t.valoren.Put(1, 0x1234, "E");
  EXPECT_EQ(FindKey(t.valoren.data(), tables::kValorenSpec, 500), 3);
  EXPECT_EQ(FindKey(t.valoren.data(), tables::kValorenSpec, 600), 1360);
  EXPECT_EQ(FindKey(t.valoren.data(), tables::kValorenSpec, 700), 0)
      << "record 1361 is never examined";
  EXPECT_EQ(FindKey(t.valoren.data(), tables::kValorenSpec, 0x1234), 1);
  EXPECT_EQ(FindKey(t.valoren.data(), tables::kValorenSpec, 0x3412), 0) << "keys are little-endian";
  EXPECT_EQ(FindKey(t.valoren.data(), tables::kValorenSpec, 1), 0);
}

TEST(JoinTitle, MakesAllThreeLookupsWhateverTheFirstFound) {
  TableSet t;
  t.name.Put(1, 42, "Nestl\x82 N");
  t.kennung.Put(9, 42, "NESN");
  t.brs.Put(2, 42, "Z\x81rich");
  TitleMatch missing_valor = JoinTitle(t.view(), 1);
  EXPECT_EQ(missing_valor.valoren, 0);
  EXPECT_EQ(missing_valor.kennung, 9);
  EXPECT_EQ(missing_valor.brs, 2);
  EXPECT_FALSE(missing_valor.complete());

  t.valoren.Put(1360, 42, "123456");
  TitleMatch match = JoinTitle(t.view(), 1);
  EXPECT_EQ(match.valoren, 1360);
  EXPECT_TRUE(match.complete());
}

// Keys spread so that titles match at all kinds of records, some of them in
// only one or two of the lookup tables, some at record 1360 or only past it.
TableSet SpreadKeys() {
  TableSet t;
  for (size_t n = 1; n <= tables::kTableRoom; ++n) {
    t.name.Put(n, static_cast<uint16_t>(n * 37 % 101), "T");
    t.valoren.Put(n, static_cast<uint16_t>(n * 13 % 89), "V");
    t.kennung.Put(n, static_cast<uint16_t>(n * 7 % 97 + 3), "K");
    t.brs.Put(n, static_cast<uint16_t>(1000 - n), "B");  // keys 1 to 999 once each
  }
  t.name.Put(1360, 5000, "last");
  t.name.Put(1359, 5001, "past");
  for (table_builder::Table* lookup : {&t.valoren, &t.kennung, &t.brs}) {
    lookup->Put(1360, 5000, "1360");
    lookup->Put(1361, 5001, "1361");
  }
  return t;
}

TEST(JoinTitles, EachTitleGetsTheLookupsOfJoinTitle) {
  TableSet t = SpreadKeys();
  const struct {
    uint16_t first;
    size_t count;
  } blocks[] = {{1, 8}, {5, 3}, {9, 8}, {700, 1}, {1353, 8}, {1357, 4}, {1360, 1}};
  const TitleMatch untouched{1, 2, 3};
  for (const auto& b : blocks) {
    TitleMatch matches[kBlockTitles];
    for (TitleMatch& m : matches) m = untouched;
    JoinTitles(t.view(), b.first, b.count, matches);
    for (size_t i = 0; i < kBlockTitles; ++i) {
      SCOPED_TRACE("block from " + std::to_string(b.first) + ", place " + std::to_string(i));
      TitleMatch want =
          i < b.count ? JoinTitle(t.view(), static_cast<uint16_t>(b.first + i)) : untouched;
      EXPECT_EQ(matches[i].valoren, want.valoren);
      EXPECT_EQ(matches[i].kennung, want.kennung);
      EXPECT_EQ(matches[i].brs, want.brs);
    }
  }
}

TEST(NextTitleLine, StopsAtTheTitlesThatThePlainSearchFindsComplete) {
  TableSet t = SpreadKeys();
  std::vector<uint16_t> titles;  // as the plain search finds them
  for (uint16_t title = 1; title <= kScanLimit; ++title) {
    if (JoinTitle(t.view(), title).complete()) titles.push_back(title);
  }
  ASSERT_FALSE(titles.empty());
  ASSERT_LT(titles.size(), kScanLimit) << "some titles are to be skipped";
  ASSERT_EQ(titles.back(), 1360) << "the last title matches at record 1360";

  TitleLine line;
  for (size_t i = 0; i < titles.size(); ++i) {
    ASSERT_TRUE(NextTitleLine(t.view(), line));
    ASSERT_EQ(line.title, titles[i]);
    EXPECT_EQ(line.number, i + 1);
    TitleMatch want = JoinTitle(t.view(), line.title);
    EXPECT_EQ(line.match.valoren, want.valoren) << "title " << line.title;
    EXPECT_EQ(line.match.kennung, want.kennung) << "title " << line.title;
    EXPECT_EQ(line.match.brs, want.brs) << "title " << line.title;
  }
  EXPECT_FALSE(NextTitleLine(t.view(), line));
  EXPECT_EQ(line.number, titles.size());
}

TEST(FormatTitleLine, PrintsTheColumnsInTheirOrderByteForByte) {
  TableSet t;
  t.name.Put(5, 42, "Nestl\x82 N");
  t.kennung.Put(1, 42, "NESN");
  t.valoren.Put(2, 42, "123456");
  t.brs.Put(3, 42, "Z\x81rich");
  TitleMatch match = JoinTitle(t.view(), 5);
  struct Case {
    uint16_t number;
    std::string prefix;
  };
  for (const Case& c : {Case{7, "\x0F   7"}, Case{42, "\x0F  42"}, Case{100, "\x0F 100"},
                        Case{1360,
                             "\x0F"
                             "1360"}}) {
    EXPECT_EQ(FormatTitleLine(t.view(), c.number, 5, match),
              c.prefix + " = NESN = Nestl\x82 N = 123456 = Z\x81rich");
  }
}

TEST(FormatTitleLine, EmptyTextLeavesTwoSeparatorsBackToBack) {
  TableSet t;
  t.name.Put(1, 42, "Titel");
  t.kennung.Put(1, 42, "");
  t.valoren.Put(1, 42, "1");
  t.brs.Put(1, 42, "");
  EXPECT_EQ(FormatTitleLine(t.view(), 1, 1, JoinTitle(t.view(), 1)), "\x0F   1 =  = Titel = 1 = ");
}

TEST(FormatTitleLine, LengthByteAboveCapacityPrintsIntoTheFollowingBytes) {
  TableSet t;
  t.name.Put(1, 0x4241, "T");  // key bytes 'A' 'B'
  t.kennung.Put(1, 0x4241, "WXYZ");
  t.kennung.Put(2, 0x0000, "abcd");
  t.kennung.SetLength(1, 12);  // capacity 4: runs on into the key and record 2
  t.valoren.Put(1, 0x4241, "V");
  t.brs.Put(1, 0x4241, "B");
  EXPECT_EQ(FormatTitleLine(t.view(), 1, 1, JoinTitle(t.view(), 1)),
            std::string("\x0F   1 = WXYZAB\x04"
                        "abcd\0 = T = V = B",
                        32));
}

TEST(FormatTitleLine, LongestLengthBytesOfTheLastRecordsStayInsideTheTables) {
  // Record 1360 with a length byte of 255 in every table: the line is long
  // but made only of table bytes (the sanitizer build checks the reads).
  TableSet t;
  t.name.Put(1360, 7, "");
  t.kennung.Put(1360, 7, "");
  t.valoren.Put(1360, 7, "");
  t.brs.Put(1360, 7, "");
  for (table_builder::Table* table : {&t.kennung, &t.name, &t.brs, &t.valoren}) {
    table->SetLength(1360, 255);
    EXPECT_LE(1359 * table->spec.record_size() + 1 + 255, table->bytes.size()) << table->spec.name;
  }
  std::string line = FormatTitleLine(t.view(), 1360, 1360, JoinTitle(t.view(), 1360));
  EXPECT_EQ(line.size(), 5 + 4 * (3 + 255));
}

}  // namespace
}  // namespace listing

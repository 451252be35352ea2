/*
 * Builds small tables in memory and checks the join, the formatted line and the printed list
 * against them. The join tests run JoinTitles through Join and compare record numbers, either
 * written out by hand or taken from PlainJoin, a separate search. The format tests take their
 * match from PlainJoin instead, so an error in JoinTitles can't disturb them. The print test joins
 * and formats the lines itself, then compares them with the file PrintTitleList wrote through a
 * real handle.
 */
#include "listing/title_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runtime/printer.h"
#include "tests/plain_join.h"
#include "tests/table_builder.h"
#include "tests/test_support.h"

namespace listing {
namespace {

using table_builder::TableSet;
using tables::kBrs;
using tables::kKennung;
using tables::kName;
using tables::kValoren;

using plain_join::PlainJoin;

bool Same(const TitleMatch& a, const TitleMatch& b) {
  return std::equal(std::begin(a.record), std::end(a.record), std::begin(b.record));
}

// Wraps the array because a function can't return a bare array by value.
struct AllMatches {
  TitleMatch of[kScanLimit];
};

AllMatches Join(const tables::ReferenceTables& t) {
  AllMatches m;
  JoinTitles(t, m.of);
  return m;
}

TEST(JoinTitles, EachLookupFindsTheLowestRecordWithinTheFirst1360) {
  TableSet t;
  t.name.Put(1, 500, "A");
  t.name.Put(2, 600, "B");
  t.name.Put(3, 700, "C");
  // Stored low byte first, this key is 34 12 and the next title's is 12 34. Swapping the bytes on
  // one side only would give record 1 to title 5 instead of title 4.
  t.name.Put(4, 0x1234, "D");
  t.name.Put(5, 0x3412, "E");
  t.valoren.Put(3, 500, "");
  t.valoren.Put(7, 500, "");
  t.valoren.Put(1360, 600, "");
  t.valoren.Put(1361, 700, "");
  t.valoren.Put(1, 0x1234, "");
  const AllMatches all = Join(t.view());
  const TitleMatch* m = all.of;
  EXPECT_EQ(m[0].record[kValoren], 3);
  EXPECT_EQ(m[1].record[kValoren], 1360);
  EXPECT_EQ(m[2].record[kValoren], 0) << "record 1361 is never examined";
  EXPECT_EQ(m[3].record[kValoren], 1);
  EXPECT_EQ(m[4].record[kValoren], 0) << "keys are little-endian";
  // The title's own number is filled in for every title, whether or not its lookups found
  // anything.
  for (uint16_t title = 1; title <= kScanLimit; ++title) {
    EXPECT_EQ(m[title - 1].record[kName], title);
  }
}

TEST(JoinTitles, MakesAllThreeLookupsWhateverTheFirstFound) {
  TableSet t;
  t.name.Put(1, 42, "Nestl\x82 N");
  t.kennung.Put(9, 42, "NESN");
  t.brs.Put(2, 42, "Z\x81rich");
  TitleMatch missing_valor = Join(t.view()).of[0];
  EXPECT_EQ(missing_valor.record[kValoren], 0);
  EXPECT_EQ(missing_valor.record[kKennung], 9);
  EXPECT_EQ(missing_valor.record[kBrs], 2);
  EXPECT_FALSE(missing_valor.complete());

  // Record 1360 is the last one searched, so this also checks that the limit is inclusive.
  t.valoren.Put(1360, 42, "123456");
  TitleMatch match = Join(t.view()).of[0];
  EXPECT_EQ(match.record[kValoren], 1360);
  EXPECT_TRUE(match.complete());
}

// Keys spread so that titles match at all kinds of records, some of them in
// only one or two of the lookup tables, some at record 1360 or only past it.
TableSet SpreadKeys() {
  TableSet t;
  for (size_t n = 1; n <= tables::kTableRoom; ++n) {
    // Title keys run from 0 to 100, but valoren has only 0 to 88 and kennung only 3 to 99 from
    // these formulas. Title 1 has key 37, found at valoren 85, kennung 88 and brs 963. Title 8 has
    // key 94, which valoren lacks.
    t.name.Put(n, static_cast<uint16_t>(n * 37 % 101), "T");
    t.valoren.Put(n, static_cast<uint16_t>(n * 13 % 89), "V");
    t.kennung.Put(n, static_cast<uint16_t>(n * 7 % 97 + 3), "K");
    t.brs.Put(n, static_cast<uint16_t>(1000 - n), "B");  // keys 1 to 999 once each
  }
  // Replaces two titles' keys with ones the remainders above can't produce, so that only the
  // records put below can match them.
  t.name.Put(1360, 5000, "last");
  t.name.Put(1359, 5001, "past");
  for (table_builder::TableInSet* lookup : {&t.valoren, &t.kennung, &t.brs}) {
    lookup->Put(1360, 5000, "1360");
    lookup->Put(1361, 5001, "1361");
  }
  return t;
}

TEST(JoinTitles, EveryTitleGetsTheLookupsOfThePlainSearch) {
  TableSet t = SpreadKeys();
  const AllMatches all = Join(t.view());
  const TitleMatch* m = all.of;
  size_t complete = 0;
  for (uint16_t title = 1; title <= kScanLimit; ++title) {
    EXPECT_TRUE(Same(m[title - 1], PlainJoin(t.view(), title))) << "title " << title;
    complete += m[title - 1].complete();
  }
  // Guards the test data: the comparison would prove little if every title, or none, were
  // complete.
  EXPECT_GT(complete, 0u);
  EXPECT_LT(complete, kScanLimit) << "some titles are to be skipped";
  EXPECT_TRUE(m[1359].complete()) << "the last title matches at record 1360";
  EXPECT_FALSE(m[1358].complete()) << "its key is only at record 1361";
  // A second join over other tables finds nothing of the first one's index.
  TableSet empty;
  const AllMatches none = Join(empty.view());
  for (const TitleMatch& match : none.of) EXPECT_FALSE(match.complete());
}

TEST(PrintTitleList, PrintsTheCompleteTitlesNumberedFromOne) {
  TableSet t = SpreadKeys();
  const AllMatches all = Join(t.view());
  std::string expected;
  uint16_t number = 0;
  for (const TitleMatch& match : all.of) {
    if (match.complete()) expected += FormatTitleLine(t.view(), ++number, match) + "\r\n";
  }
  test_support::TempDir dir;
  runtime::TextOutput printer;
  // Not named LPT1, which is the printer device in every folder on Windows.
  const std::filesystem::path printout = dir.path / "printout";
  test_support::WriteFile(printout, "");
  ASSERT_EQ(runtime::OpenPrinterDevice(printout.string().c_str(), printer.handle), 0);
  EXPECT_EQ(PrintTitleList(printer, t.view()), number);
  runtime::CloseFile(printer.handle);
  EXPECT_EQ(test_support::ReadFile(printout), expected);
  EXPECT_EQ(printer.lines, number);
}

TEST(FormatTitleLine, PrintsTheColumnsInTheirOrderByteForByte) {
  TableSet t;
  t.name.Put(5, 42, "Nestl\x82 N");
  t.kennung.Put(1, 42, "NESN");
  t.valoren.Put(2, 42, "123456");
  t.brs.Put(3, 42, "Z\x81rich");
  // The four record numbers all differ (5, 1, 2, 3), so reading a text with another table's number
  // would show.
  TitleMatch match = PlainJoin(t.view(), 5);
  struct Case {
    uint16_t number;
    std::string prefix;
  };
  // The last prefix is split in two because a hex escape takes in every hex digit after it; in the
  // others a space ends it.
  for (const Case& c : {Case{7, "\x0F   7"}, Case{42, "\x0F  42"}, Case{100, "\x0F 100"},
                        Case{1360,
                             "\x0F"
                             "1360"}}) {
    EXPECT_EQ(FormatTitleLine(t.view(), c.number, match),
              c.prefix + " = NESN = Nestl\x82 N = 123456 = Z\x81rich");
  }
}

TEST(FormatTitleLine, EmptyTextLeavesTwoSeparatorsBackToBack) {
  TableSet t;
  t.name.Put(1, 42, "Titel");
  t.kennung.Put(1, 42, "");
  t.valoren.Put(1, 42, "1");
  t.brs.Put(1, 42, "");
  EXPECT_EQ(FormatTitleLine(t.view(), 1, PlainJoin(t.view(), 1)), "\x0F   1 =  = Titel = 1 = ");
}

TEST(FormatTitleLine, LengthByteAboveCapacityPrintsIntoTheFollowingBytes) {
  TableSet t;
  t.name.Put(1, 0x4241, "T");  // key bytes 'A' 'B'
  t.kennung.Put(1, 0x4241, "WXYZ");
  t.kennung.Put(2, 0x0000, "abcd");
  // The 12 bytes are WXYZ, the key AB, record 2's length byte 4, abcd and the first zero byte of
  // its key.
  t.kennung.SetLength(1, 12);  // capacity 4: runs on into the key and record 2
  t.valoren.Put(1, 0x4241, "V");
  t.brs.Put(1, 0x4241, "B");
  // The length 32 is given because the text holds a zero byte, at which a plain literal would end:
  // 8 bytes up to the first text, 12 of that text, then three times 4.
  EXPECT_EQ(FormatTitleLine(t.view(), 1, PlainJoin(t.view(), 1)),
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
  for (table_builder::TableInSet* table : {&t.kennung, &t.name, &t.brs, &t.valoren}) {
    table->SetLength(1360, 255);
    // The text starts after 1359 whole records and one length byte. For kennung, with records of 7
    // bytes (1 + 4 + 2), the furthest read ends at 9513 + 1 + 255 = 9769.
    EXPECT_LE(1359 * table->spec.record_size() + 1 + 255, table->bytes.size()) << table->spec.name;
  }
  std::string line = FormatTitleLine(t.view(), 1360, PlainJoin(t.view(), 1360));
  // SI and four digits, then four texts of 255 bytes, each after a separator of three: 1037 bytes.
  EXPECT_EQ(line.size(), 5 + 4 * (3 + 255));
}

}  // namespace
}  // namespace listing

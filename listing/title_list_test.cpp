#include "listing/title_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace listing {
namespace {

using tables::EncodeRecord;
using tables::TableSpec;

// Four tables in memory, filled record by record by the tests. Every record
// starts with a key that no test looks for, so that a zeroed record's key 0
// cannot match by accident.
struct Tables {
  std::vector<uint8_t> kennung = std::vector<uint8_t>(tables::kKennungSpec.table_size());
  std::vector<uint8_t> name = std::vector<uint8_t>(tables::kNameSpec.table_size());
  std::vector<uint8_t> brs = std::vector<uint8_t>(tables::kBrsSpec.table_size());
  std::vector<uint8_t> valoren = std::vector<uint8_t>(tables::kValorenSpec.table_size());

  Tables() {
    for (size_t n = 1; n <= tables::kTableRoom; ++n) {
      Kennung(n, 0xFFFF, "");
      Valoren(n, 0xFFFF, "");
      Brs(n, 0xFFFF, "");
      Title(n, 0xFFFE, "");
    }
  }

  static void Put(std::vector<uint8_t>& table, const TableSpec& spec, size_t n, uint16_t key,
                  std::string_view text) {
    ASSERT_TRUE(
        EncodeRecord(table.data() + (n - 1) * spec.record_size(), spec.capacity, key, text));
  }
  // A title at NAME record n with its three lookups at the given records.
  void Title(size_t n, uint16_t key, std::string_view name_text) {
    Put(name, tables::kNameSpec, n, key, name_text);
  }
  void Kennung(size_t n, uint16_t key, std::string_view t) {
    Put(kennung, tables::kKennungSpec, n, key, t);
  }
  void Valoren(size_t n, uint16_t key, std::string_view t) {
    Put(valoren, tables::kValorenSpec, n, key, t);
  }
  void Brs(size_t n, uint16_t key, std::string_view t) { Put(brs, tables::kBrsSpec, n, key, t); }

  tables::ReferenceTables view() {
    return {kennung.data(), name.data(), brs.data(), valoren.data()};
  }
};

TEST(FindKey, LowestRecordWinsWithinTheFirst1360) {
  Tables t;
  t.Valoren(3, 500, "A");
  t.Valoren(7, 500, "B");
  t.Valoren(1360, 600, "C");
  t.Valoren(1361, 700, "D");
  t.Valoren(1, 0x1234, "E");
  EXPECT_EQ(FindKey(t.valoren.data(), tables::kValorenSpec, 500), 3);
  EXPECT_EQ(FindKey(t.valoren.data(), tables::kValorenSpec, 600), 1360);
  EXPECT_EQ(FindKey(t.valoren.data(), tables::kValorenSpec, 700), 0)
      << "record 1361 is never examined";
  EXPECT_EQ(FindKey(t.valoren.data(), tables::kValorenSpec, 0x1234), 1);
  EXPECT_EQ(FindKey(t.valoren.data(), tables::kValorenSpec, 0x3412), 0) << "keys are little-endian";
  EXPECT_EQ(FindKey(t.valoren.data(), tables::kValorenSpec, 1), 0);
}

TEST(JoinTitle, MakesAllThreeLookupsWhateverTheFirstFound) {
  Tables t;
  t.Title(1, 42, "Nestl\x82 N");
  t.Kennung(9, 42, "NESN");
  t.Brs(2, 42, "Z\x81rich");
  TitleMatch missing_valor = JoinTitle(t.view(), 1);
  EXPECT_EQ(missing_valor.valoren, 0);
  EXPECT_EQ(missing_valor.kennung, 9);
  EXPECT_EQ(missing_valor.brs, 2);
  EXPECT_FALSE(missing_valor.complete());

  t.Valoren(1360, 42, "123456");
  TitleMatch match = JoinTitle(t.view(), 1);
  EXPECT_EQ(match.valoren, 1360);
  EXPECT_TRUE(match.complete());
}

TEST(FormatTitleLine, PrintsTheColumnsInTheirOrderByteForByte) {
  Tables t;
  t.Title(5, 42, "Nestl\x82 N");
  t.Kennung(1, 42, "NESN");
  t.Valoren(2, 42, "123456");
  t.Brs(3, 42, "Z\x81rich");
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
  Tables t;
  t.Title(1, 42, "Titel");
  t.Kennung(1, 42, "");
  t.Valoren(1, 42, "1");
  t.Brs(1, 42, "");
  EXPECT_EQ(FormatTitleLine(t.view(), 1, 1, JoinTitle(t.view(), 1)), "\x0F   1 =  = Titel = 1 = ");
}

TEST(FormatTitleLine, LengthByteAboveCapacityPrintsIntoTheFollowingBytes) {
  Tables t;
  t.Title(1, 0x4241, "T");  // key bytes 'A' 'B'
  t.Kennung(1, 0x4241, "WXYZ");
  t.Kennung(2, 0x0000, "abcd");
  t.kennung[0] = 12;  // capacity 4: runs on into the key and record 2
  t.Valoren(1, 0x4241, "V");
  t.Brs(1, 0x4241, "B");
  EXPECT_EQ(FormatTitleLine(t.view(), 1, 1, JoinTitle(t.view(), 1)),
            std::string("\x0F   1 = WXYZAB\x04"
                        "abcd\0 = T = V = B",
                        32));
}

TEST(FormatTitleLine, LongestLengthBytesOfTheLastRecordsStayInsideTheTables) {
  // Record 1360 with a length byte of 255 in every table: the line is long
  // but made only of table bytes (the sanitizer build checks the reads).
  Tables t;
  t.Title(1360, 7, "");
  t.Kennung(1360, 7, "");
  t.Valoren(1360, 7, "");
  t.Brs(1360, 7, "");
  for (auto [table, spec] :
       {std::pair{&t.kennung, &tables::kKennungSpec}, std::pair{&t.name, &tables::kNameSpec},
        std::pair{&t.brs, &tables::kBrsSpec}, std::pair{&t.valoren, &tables::kValorenSpec}}) {
    size_t start = 1359 * spec->record_size();
    (*table)[start] = 255;
    EXPECT_LE(start + 1 + 255, table->size()) << spec->name;
  }
  std::string line = FormatTitleLine(t.view(), 1360, 1360, JoinTitle(t.view(), 1360));
  EXPECT_EQ(line.size(), 5 + 4 * (3 + 255));
}

}  // namespace
}  // namespace listing

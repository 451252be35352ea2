/*
 * Runs a list of cases through the plain one-key search FindKey and through both block searches,
 * and demands the same record numbers from all three. For each pairing of a lookup table layout
 * and a case, a fresh table of filler records is built, the case's records are put into it, and
 * its keys are copied into the fixed array of eight that the block searches take. The result array
 * starts out filled with a marker, so the check also covers the places that a search must leave
 * alone.
 */
#include "listing/key_block.h"

#include <gtest/gtest.h>

#include <vector>

#include "listing/title_list.h"
#include "tests/table_builder.h"

namespace listing {
namespace {

struct Placed {
  // Counted from 1. It may lie above 1360, which puts the key just out of the searches' reach.
  uint16_t record;
  uint16_t key;
};

struct Case {
  const char* what;
  std::vector<Placed> records;     // put into a lookup table of filler records
  std::vector<uint16_t> keys;      // the block's keys, 1 to 8 of them
  std::vector<uint16_t> expected;  // the record found for each key, 0 for none
};

// Filler records carry table_builder::kLookupFiller (0xFFFF) and match no
// key below.
const Case kCases[] = {
    {"no key is there: every record is walked",
     {},
     {1, 2, 3, 4, 5, 6, 7, 8},
     {0, 0, 0, 0, 0, 0, 0, 0}},
    {"a match at record 1", {{1, 500}}, {500}, {1}},
    {"a match at record 1360 is found", {{1360, 600}}, {600, 601}, {1360, 0}},
    {"record 1361 is never examined", {{1361, 700}}, {700}, {0}},
    {"the same key at records 1361 and 1360", {{1361, 9}, {1360, 9}}, {9}, {1360}},
    {"the first of several records wins", {{7, 500}, {3, 500}, {1000, 500}}, {500}, {3}},
    {"the first wins among neighbouring records",
     {{4, 5}, {2, 5}, {3, 5}, {1, 6}, {6, 7}, {5, 7}},
     {5, 6, 7},
     {2, 1, 5}},
    {"eight keys found in the opposite order of the block",
     {{1, 107}, {2, 106}, {3, 105}, {4, 104}, {5, 103}, {6, 102}, {7, 101}, {8, 100}},
     {100, 101, 102, 103, 104, 105, 106, 107},
     {8, 7, 6, 5, 4, 3, 2, 1}},
    {"eight titles with one key",
     {{50, 77}, {40, 77}},
     {77, 77, 77, 77, 77, 77, 77, 77},
     {40, 40, 40, 40, 40, 40, 40, 40}},
    {"keys on each of the last records and one past them",
     {{1357, 1}, {1358, 2}, {1359, 3}, {1360, 4}, {1361, 5}},
     {4, 3, 2, 1, 5},
     {1360, 1359, 1358, 1357, 0}},
    {"a key found early, others late",
     {{1, 9}, {5, 9}, {1200, 10}, {1359, 11}},
     {10, 9, 11},
     {1200, 1, 1359}},
    {"keys are little-endian", {{1, 0x1234}}, {0x3412, 0x1234}, {0, 1}},
    {"keys with the top bit set",
     {{10, 0x8000}, {20, 0xFFFE}},
     {0x7FFF, 0x8000, 0xFFFE},
     {0, 10, 20}},
    {"key 0", {{900, 0}}, {0}, {900}},
    {"the filler's own key finds the first filler record", {{1, 3}}, {0xFFFF, 3}, {2, 1}},
    {"seven keys, the last one only at record 1360",
     {{11, 1}, {12, 2}, {13, 3}, {14, 4}, {15, 5}, {16, 6}, {1360, 7}},
     {1, 2, 3, 4, 5, 6, 7},
     {11, 12, 13, 14, 15, 16, 1360}},
};

using Search = void (*)(const uint8_t*, const tables::TableSpec&, const uint16_t (&)[kBlockTitles],
                        size_t, uint16_t (&)[kBlockTitles]);

TEST(FindKeys, EachKeyGetsTheRecordOfItsOwnPlainSearch) {
  // As a number this is 43981, far above 1360, so it cannot be mistaken for a record that a search
  // found.
  constexpr uint16_t kUntouched = 0xABCD;
  const struct {
    const char* name;
    Search search;
  } searches[] = {{"FindKeys", FindKeys}, {"FindKeysPortable", FindKeysPortable}};
  // The searches take the place of the key and the step between records from the spec, so the
  // cases are repeated for each lookup table's layout.
  for (const tables::TableSpec* spec :
       {&tables::kValorenSpec, &tables::kKennungSpec, &tables::kBrsSpec}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(spec->name) + ": " + c.what);
      // The loops below index `expected` by the number of keys; a shorter list would be read past
      // its end, so the test stops here.
      ASSERT_EQ(c.keys.size(), c.expected.size());
      table_builder::Table table(*spec);
      for (const Placed& p : c.records) table.Put(p.record, p.key, "x");
      uint16_t keys[kBlockTitles] = {};
      for (size_t i = 0; i < c.keys.size(); ++i) keys[i] = c.keys[i];

      for (size_t i = 0; i < c.keys.size(); ++i) {
        // Checks the case's own expectation first: a failure here concerns the case or FindKey,
        // not the block searches.
        EXPECT_EQ(FindKey(table.data(), *spec, c.keys[i]), c.expected[i])
            << "the plain search for key " << c.keys[i];
      }
      for (const auto& s : searches) {
        uint16_t found[kBlockTitles];
        // Filled anew for each search, so that results of the first cannot pass for those of the
        // second.
        for (uint16_t& f : found) f = kUntouched;
        s.search(table.data(), *spec, keys, c.keys.size(), found);
        // Goes over all eight places, not just those in use. With keys {600, 601}, places 0 and 1
        // must hold 1360 and 0, and places 2 to 7 must still hold the marker.
        for (size_t i = 0; i < kBlockTitles; ++i) {
          uint16_t want = i < c.keys.size() ? c.expected[i] : kUntouched;
          EXPECT_EQ(found[i], want) << s.name << ", place " << i;
        }
      }
    }
  }
}

}  // namespace
}  // namespace listing

/*
 * Builds single table records and finds a table's description by name; neither function keeps any
 * state.
 */
#include "tables/reference_record.h"

#include <algorithm>
#include <cstring>

namespace tables {
namespace {

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  // Given both ends, std::equal compares lengths too, so a mere prefix such as "NAM" does not
  // match.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [&](char x, char y) { return upper(x) == upper(y); });
}

}  // namespace

bool EncodeRecord(uint8_t* out, size_t capacity, uint16_t key, std::string_view text_cp437) {
  if (text_cp437.size() > capacity) return false;
  // Clearing the whole record first supplies the padding: with capacity 4, "AB" leaves bytes 3 and
  // 4 zero.
  std::memset(out, 0, capacity + 3);
  out[0] = static_cast<uint8_t>(text_cp437.size());
  std::memcpy(out + 1, text_cp437.data(), text_cp437.size());
  out[capacity + 1] = static_cast<uint8_t>(key & 0xFF);
  out[capacity + 2] = static_cast<uint8_t>(key >> 8);
  return true;
}

const TableSpec* TableByName(std::string_view name) {
  for (const TableSpec* spec : kLoadOrder) {
    if (EqualIgnoringCase(name, spec->file_name) || EqualIgnoringCase(name, spec->name)) {
      return spec;
    }
  }
  return nullptr;
}

}  // namespace tables

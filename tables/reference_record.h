// The reference record: the one layout of every record of the four reference
// files and of the tables that hold them in memory.
//
//   byte 0            length of the text, 0 to the table's capacity C
//   bytes 1 .. C      the text's characters (CP437); bytes past the length
//                     carry no meaning
//   bytes C+1, C+2    the key, unsigned 16-bit little-endian
//
// A file is nothing but such records back to back, record 1 first: no header,
// no count, no padding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tables {

// Files are read in blocks of this size; a tail shorter than a block is never read.
inline constexpr size_t kBlockSize = 128;
// Every table has room for this many records.
inline constexpr size_t kTableRoom = 1500;

// One of the four reference tables and its file.
struct TableSpec {
  const char* name;                  // KENNUNG, NAME, BRS, VALOREN
  const char* file_name;             // looked up in the current folder
  std::string_view loading_message;  // CP437, shown before the file is opened
  size_t capacity;                   // text capacity C

  constexpr size_t record_size() const { return capacity + 3; }
  constexpr size_t table_size() const { return kTableRoom * record_size(); }
};

inline constexpr TableSpec kKennungSpec{"KENNUNG", "KENNUNG.ZKT", "Laden der Kennungen...", 4};
inline constexpr TableSpec kNameSpec{"NAME", "NAME.ZKT", "Laden der Titelnamen...", 40};
inline constexpr TableSpec kBrsSpec{"BRS", "BRS.ZKT",
                                    "Laden der B\x94"
                                    "rsenpl\x84"
                                    "tze...",
                                    40};
inline constexpr TableSpec kValorenSpec{"VALOREN", "VALOREN.ZKT",
                                        "Laden der Wertpapierkennummern...", 6};

// The four tables in the order they are loaded. Everything kept per table
// (the tables in memory, how each file loaded) is kept in this order, at
// these places.
inline constexpr const TableSpec* kLoadOrder[] = {&kKennungSpec, &kNameSpec, &kBrsSpec,
                                                  &kValorenSpec};
inline constexpr size_t kKennung = 0, kName = 1, kBrs = 2, kValoren = 3;
inline constexpr size_t kTableCount = 4;

// The table whose file name or bare table name is `name`, ignoring ASCII case
// ("name.zkt", "NAME"); null if none is.
const TableSpec* TableByName(std::string_view name);

// A full file's tail under a block is never read, and with it go its last
// records; every record the join looks at (the first 1360) still loads whole.
static_assert(kKennungSpec.table_size() / kBlockSize * kBlockSize / kKennungSpec.record_size() ==
              1499);
static_assert(kValorenSpec.table_size() / kBlockSize * kBlockSize / kValorenSpec.record_size() ==
              1493);
static_assert([] {
  for (const TableSpec* spec : kLoadOrder) {
    if (spec->table_size() / kBlockSize * kBlockSize / spec->record_size() < 1360) return false;
  }
  return true;
}());

// The record numbered `n` (from 1) of a table or file image whose records are
// `record_size` bytes long.
inline const uint8_t* RecordAt(const uint8_t* table, size_t record_size, size_t n) {
  return table + (n - 1) * record_size;
}

inline uint8_t TextLength(const uint8_t* record) {
  return record[0];
}

// The text as the printer takes it: exactly its length byte's count of
// bytes. A length above the capacity runs on into the key and the records
// after it, as it always did.
inline std::string_view RecordText(const uint8_t* record) {
  return {reinterpret_cast<const char*>(record + 1), record[0]};
}

inline uint16_t RecordKey(const uint8_t* record, size_t capacity) {
  return static_cast<uint16_t>(record[capacity + 1] | (record[capacity + 2] << 8));
}

// Writes one record of `capacity` into `out` (capacity + 3 bytes): the text's
// length and characters, zeros after them, then the key. Returns false, and
// writes nothing, when the text is longer than the capacity.
bool EncodeRecord(uint8_t* out, size_t capacity, uint16_t key, std::string_view text_cp437);

}  // namespace tables

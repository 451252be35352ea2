#include "tables/reference_record.h"

#include <cstring>

namespace tables {

bool EncodeRecord(uint8_t* out, size_t capacity, uint16_t key, std::string_view text_cp437) {
  if (text_cp437.size() > capacity) return false;
  std::memset(out, 0, capacity + 3);
  out[0] = static_cast<uint8_t>(text_cp437.size());
  std::memcpy(out + 1, text_cp437.data(), text_cp437.size());
  out[capacity + 1] = static_cast<uint8_t>(key & 0xFF);
  out[capacity + 2] = static_cast<uint8_t>(key >> 8);
  return true;
}

}  // namespace tables

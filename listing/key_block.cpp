#include "listing/key_block.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "listing/title_list.h"

namespace listing {
namespace {

// The key of the record whose key bytes start at `p`.
inline uint16_t KeyAt(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

}  // namespace

void FindKeysPortable(const uint8_t* table, const tables::TableSpec& spec,
                      const uint16_t (&keys)[kBlockTitles], size_t count,
                      uint16_t (&found)[kBlockTitles]) {
  unsigned pending = (1u << count) - 1;  // bit i: keys[i] not found yet
  for (size_t i = 0; i < count; ++i) found[i] = 0;
  const size_t size = spec.record_size();
  const uint8_t* key_bytes = table + spec.capacity + 1;
  for (uint16_t n = 1; n <= kScanLimit && pending != 0; ++n, key_bytes += size) {
    const uint16_t key = KeyAt(key_bytes);
    for (size_t i = 0; i < count; ++i) {
      if ((pending >> i & 1) != 0 && keys[i] == key) {
        found[i] = n;
        pending &= ~(1u << i);
      }
    }
  }
}

#if defined(__SSE2__)

namespace {

// Records compared before the hits are looked at: their compare results are
// or-ed together, so that one test tells whether any of them hit a key still
// pending.
constexpr uint16_t kRecordsPerStep = 4;
static_assert(kScanLimit % kRecordsPerStep == 0);

// The eight 16-bit lanes of `wanted` against the key of one record: a lane of
// all ones where they are equal.
inline __m128i CompareRecord(const uint8_t* key_bytes, __m128i wanted) {
  return _mm_cmpeq_epi16(_mm_set1_epi16(static_cast<short>(KeyAt(key_bytes))), wanted);
}

// Marks record `n` as found for each pending key whose lane is set in
// `equal`. The byte mask has two bits per 16-bit lane.
inline void TakeHits(__m128i equal, uint16_t n, unsigned& pending,
                     uint16_t (&found)[kBlockTitles]) {
  unsigned hits = static_cast<unsigned>(_mm_movemask_epi8(equal)) & pending;
  pending &= ~hits;
  while (hits != 0) {
    found[__builtin_ctz(hits) / 2] = n;
    hits &= hits - 1;
    hits &= hits - 1;  // both bits of the lane
  }
}

}  // namespace

void FindKeys(const uint8_t* table, const tables::TableSpec& spec,
              const uint16_t (&keys)[kBlockTitles], size_t count, uint16_t (&found)[kBlockTitles]) {
  // Lanes past `count` repeat the first key and are never pending.
  alignas(16) uint16_t lanes[kBlockTitles];
  for (size_t i = 0; i < kBlockTitles; ++i) lanes[i] = keys[i < count ? i : 0];
  const __m128i wanted = _mm_load_si128(reinterpret_cast<const __m128i*>(lanes));
  unsigned pending = (1u << (2 * count)) - 1;  // two bits per lane, as the byte mask has
  for (size_t i = 0; i < count; ++i) found[i] = 0;

  const size_t size = spec.record_size();
  const uint8_t* key_bytes = table + spec.capacity + 1;
  for (uint16_t n = 1; n <= kScanLimit; n += kRecordsPerStep, key_bytes += kRecordsPerStep * size) {
    const __m128i e0 = CompareRecord(key_bytes, wanted);
    const __m128i e1 = CompareRecord(key_bytes + size, wanted);
    const __m128i e2 = CompareRecord(key_bytes + 2 * size, wanted);
    const __m128i e3 = CompareRecord(key_bytes + 3 * size, wanted);
    const __m128i any = _mm_or_si128(_mm_or_si128(e0, e1), _mm_or_si128(e2, e3));
    if ((static_cast<unsigned>(_mm_movemask_epi8(any)) & pending) == 0) continue;
    // In record order, so that each key keeps its first record.
    TakeHits(e0, n, pending, found);
    TakeHits(e1, static_cast<uint16_t>(n + 1), pending, found);
    TakeHits(e2, static_cast<uint16_t>(n + 2), pending, found);
    TakeHits(e3, static_cast<uint16_t>(n + 3), pending, found);
    if (pending == 0) return;
  }
}

#else

void FindKeys(const uint8_t* table, const tables::TableSpec& spec,
              const uint16_t (&keys)[kBlockTitles], size_t count, uint16_t (&found)[kBlockTitles]) {
  FindKeysPortable(table, spec, keys, count, found);
}

#endif

}  // namespace listing

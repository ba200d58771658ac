/*
 * Runs the group arithmetic on 128-bit vectors for planar and packed luma. The planar path widens
 * bytes to 16-bit lanes, rebuilds them with the integer weights, then packs and clamps them,
 * leaving the last few columns to the weights kernel. The packed path hands everything to the
 * shared PackedGroup walk. Each group reads row g-1, which the group before rebuilds in the
 * destination, so the source must be a separate buffer.
 */
#include <emmintrin.h>

#include "filters/interlace/crossconversion/kernels/kernels.h"
#include "filters/interlace/crossconversion/kernels/packed_forms.h"
#include "frame/kernels/vector128.h"

namespace ccc {
namespace {

struct Rows {
  __m128i lm1, l0, l1, l2, l4, l5, l6, l7;
};

// The five rebuilt rows of 8 columns, 16-bit lanes; the adds and subtractions
// saturate but never reach the limits for 8-bit samples.
struct Out {
  __m128i o1, o2, o3, o4, o5;
};

// The low halves kept by mullo are the full products: the largest is 53 * 255 = 13515, and 22 * M
// stays within -2794..8426.
inline Out Rebuild(const Rows& r) {
  const __m128i w53 = _mm_set1_epi16(53), w11 = _mm_set1_epi16(11), w22 = _mm_set1_epi16(22);
  const __m128i two = _mm_set1_epi16(2), half = _mm_set1_epi16(32);
  const __m128i mid = _mm_adds_epi16(r.l2, r.l4);
  __m128i m = _mm_adds_epi16(_mm_adds_epi16(mid, mid), mid);
  // M can be negative, so the shift has to be arithmetic to round down as the scalar >> does.
  m = _mm_srai_epi16(_mm_adds_epi16(_mm_subs_epi16(_mm_subs_epi16(m, r.l0), r.l6), two), 2);
  const __m128i b = _mm_subs_epi16(_mm_mullo_epi16(r.l1, w53), _mm_mullo_epi16(r.lm1, w11));
  const __m128i a = _mm_subs_epi16(_mm_mullo_epi16(r.l5, w53), _mm_mullo_epi16(r.l7, w11));
  const __m128i m22 = _mm_mullo_epi16(m, w22);
  const auto term = [&](__m128i x, __m128i y) { return _mm_srai_epi16(_mm_adds_epi16(_mm_adds_epi16(x, y), half), 6); };
  return Out{term(_mm_mullo_epi16(r.l0, w22), b), term(m22, b), m, term(m22, a),
             term(_mm_mullo_epi16(r.l6, w22), a)};
}

// Packing saturates signed lanes to 0..255 first, so -20 becomes 0 and 300 becomes 255 before the
// unsigned byte limits apply.
inline __m128i Clamp(__m128i lo, __m128i hi, __m128i low, __m128i high) {
  return _mm_min_epu8(_mm_max_epu8(_mm_packus_epi16(lo, hi), low), high);
}

}  // namespace

namespace {

// Takes 16 columns at a time, then at most one block of 8, then single samples: a count of 45
// splits into 32, 8 and 5.
void GroupSse2(const uint8_t* src, uint8_t* dst, int64_t sp, int64_t dp, int32_t count, const CorrectionArgs& args) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i low = _mm_set1_epi8(static_cast<char>(args.low));
  const __m128i high = _mm_set1_epi8(static_cast<char>(args.high));
  // Row g+3 is missing because it is never read. The order must match the pointer lists into Rows
  // below, or rows would get each other's weights.
  const int64_t offsets[8] = {-sp, 0, sp, 2 * sp, 4 * sp, 5 * sp, 6 * sp, 7 * sp};
  int32_t x = 0;
  for (; x + 16 <= count; x += 16) {
    __m128i v[8];
    for (int k = 0; k < 8; ++k) v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + offsets[k] + x));
    const auto lanes = [&](bool upper) {
      Rows r;
      __m128i* f[8] = {&r.lm1, &r.l0, &r.l1, &r.l2, &r.l4, &r.l5, &r.l6, &r.l7};
      // Interleaving with zero widens the bytes: the low half holds columns 0..7, the high half
      // 8..15, the order in which Clamp packs them again.
      for (int k = 0; k < 8; ++k) *f[k] = upper ? _mm_unpackhi_epi8(v[k], zero) : _mm_unpacklo_epi8(v[k], zero);
      return Rebuild(r);
    };
    const Out lo = lanes(false), hi = lanes(true);
    uint8_t* d = dst + x;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + dp), Clamp(lo.o1, hi.o1, low, high));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 2 * dp), Clamp(lo.o2, hi.o2, low, high));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 3 * dp), Clamp(lo.o3, hi.o3, low, high));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * dp), Clamp(lo.o4, hi.o4, low, high));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 5 * dp), Clamp(lo.o5, hi.o5, low, high));
  }
  if (x + 8 <= count) {
    Rows r;
    __m128i* f[8] = {&r.lm1, &r.l0, &r.l1, &r.l2, &r.l4, &r.l5, &r.l6, &r.l7};
    for (int k = 0; k < 8; ++k)
      *f[k] = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + offsets[k] + x)), zero);
    const Out o = Rebuild(r);
    uint8_t* d = dst + x;
    // Only the low 8 bytes are stored, so the copy packed into the upper half never reaches the
    // row.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d + dp), Clamp(o.o1, o.o1, low, high));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 2 * dp), Clamp(o.o2, o.o2, low, high));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 3 * dp), Clamp(o.o3, o.o3, low, high));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 4 * dp), Clamp(o.o4, o.o4, low, high));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 5 * dp), Clamp(o.o5, o.o5, low, high));
    x += 8;
  }
  // The last columns with the same arithmetic, so no byte past the row is touched.
  if (x < count) CorrectGroup_u8_weights(src + x, sp, dst + x, dp, args, count - x, 1);
}

}  // namespace

void CorrectGroup_u8_sse2(const uint8_t* src, int64_t sp, uint8_t* dst, int64_t dp, const CorrectionArgs& args,
                          int32_t count, int32_t groups) {
  for (int32_t g = 0; g < groups; ++g) GroupSse2(src + 6 * g * sp, dst + 6 * g * dp, sp, dp, count, args);
}

// args.tables must be valid here too, since the walk leaves at least the last sample to the plain
// kernel. With 8 lanes, a count of 20 takes blocks at samples 0, 8 and 11, then sample 19 alone; a
// count of 8 or less is wholly plain.
void CorrectPacked_u8_sse2(const uint8_t* src, int64_t sp, uint8_t* dst, int64_t dp, const CorrectionArgs& args,
                           int32_t count, int32_t groups) {
  ccc::PackedGroup<simd::V128>::Run(src, sp, dst, dp, args, count, groups);
}

}  // namespace ccc

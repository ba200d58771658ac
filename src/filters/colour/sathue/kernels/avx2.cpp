#include <immintrin.h>

#include "filters/colour/sathue/kernels/forms.h"
#include "filters/colour/sathue/kernels/lut_forms.h"
#include "frame/kernels/pixels16_avx2.h"
#include "frame/kernels/vector256.h"

namespace sathue {
namespace {

// The 128-bit operations on both halves: unpacking and packing stay within
// each half, so a vector's bytes come back in their order.
struct O256 {
  using R = __m256i;
  static constexpr int32_t kBytes = 32;
  static R Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static void Store(uint8_t* p, R v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
  static R Set32(uint32_t v) { return _mm256_set1_epi32(static_cast<int32_t>(v)); }
  static R Set64(uint64_t v) { return _mm256_set1_epi64x(static_cast<int64_t>(v)); }
  static R UnpackLo8(R a, R b) { return _mm256_unpacklo_epi8(a, b); }
  static R UnpackHi8(R a, R b) { return _mm256_unpackhi_epi8(a, b); }
  static R MulHiU16(R a, R b) { return _mm256_mulhi_epu16(a, b); }
  static R MulHi16(R a, R b) { return _mm256_mulhi_epi16(a, b); }
  static R Add16(R a, R b) { return _mm256_add_epi16(a, b); }
  static R PackUs16(R a, R b) { return _mm256_packus_epi16(a, b); }
  static R MaxU8(R a, R b) { return _mm256_max_epu8(a, b); }
  static R MinU8(R a, R b) { return _mm256_min_epu8(a, b); }
};

// Eight entries Cb x 256 + Cr of the table. Entry e is the high half of the
// 32-bit word two bytes before it; the word before entry 0 lies outside the
// table, so lanes of index 0 read nothing and take entry 0 as given.
__m256i Gather8(const uint16_t* table, const uint8_t* cb, const uint8_t* cr, __m256i first) {
  const __m256i b = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cb)));
  const __m256i r = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cr)));
  const __m256i index = _mm256_or_si256(_mm256_slli_epi32(b, 8), r);
  const __m256i inside = _mm256_xor_si256(_mm256_cmpeq_epi32(index, _mm256_setzero_si256()), _mm256_set1_epi32(-1));
  const int* words = reinterpret_cast<const int*>(reinterpret_cast<const uint8_t*>(table) - 2);
  return _mm256_srli_epi32(_mm256_mask_i32gather_epi32(first, words, index, inside, 2), 16);
}

// A byte table in registers, for tables without a form: sixteen rows of
// sixteen entries, each shuffled by the low nibble. The shuffle gives 0 where
// bit 7 of the index is set, so the index keeps it clear only in the row the
// high nibble names: v ^ 16 k is below 16 there alone, and adding 0x70 with
// saturation sets bit 7 everywhere else.
struct RegisterTable {
  __m256i rows[16];
  explicit RegisterTable(const uint8_t* table) {
    for (int k = 0; k < 16; ++k)
      rows[k] = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 16 * k)));
  }
  __m256i Look(__m256i v) const {
    const __m256i keep = _mm256_set1_epi8(0x70);
    __m256i out = _mm256_setzero_si256();
    for (int k = 0; k < 16; ++k) {
      const __m256i index = _mm256_adds_epu8(_mm256_xor_si256(v, _mm256_set1_epi8(static_cast<char>(16 * k))), keep);
      out = _mm256_or_si256(out, _mm256_shuffle_epi8(rows[k], index));
    }
    return out;
  }
};

void RegisterRows(uint8_t* dst, int64_t pitch, const LutArgs& a, int32_t width, int32_t height) {
  const RegisterTable table(a.lut);
  const int32_t whole = width / 32 * 32;
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* p = dst + pitch * y;
    for (int32_t x = 0; x < whole; x += 32) O256::Store(p + x, table.Look(O256::Load(p + x)));
  }
  if (whole < width) ApplyPlaneLut(dst + whole, pitch, dst + whole, pitch, a, width - whole, height);
}

}  // namespace

KEVRA_ROW_KERNEL(AdjustRgb32_avx2, RgbArgs) {
  (void)src;
  (void)srcPitch;
  sathue::AdjustRgbRows16<simd::V256, simd::Pixels256>(dst, dstPitch, *params.tables, width, height);
}

KEVRA_ROW_KERNEL(ApplyPlaneLut_avx2, LutArgs) {
  (void)src;
  (void)srcPitch;
  if (sathue::Exact(params.lutForm)) sathue::PlaneRows<sathue::O256>(dst, dstPitch, params, width, height);
  else sathue::RegisterRows(dst, dstPitch, params, width, height);
}

KEVRA_ROW_KERNEL(AdjustPacked422_avx2, LutArgs) {
  (void)src;
  (void)srcPitch;
  sathue::PackedRows<sathue::O256>(dst, dstPitch, params, width, height);
}

KEVRA_ROW_KERNEL(ApplyHueTable_avx2, HueArgs) {
  const uint16_t* table = params.table;
  const __m256i first = _mm256_set1_epi32(static_cast<int32_t>(uint32_t{table[0]} << 16));
  const __m256i low = _mm256_set1_epi16(0xFF);
  const int32_t whole = width / 16 * 16;
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* cb = const_cast<uint8_t*>(src) + srcPitch * y;
    uint8_t* cr = dst + dstPitch * y;
    for (int32_t x = 0; x < whole; x += 16) {
      const __m256i e0 = sathue::Gather8(table, cb + x, cr + x, first);
      const __m256i e1 = sathue::Gather8(table, cb + x + 8, cr + x + 8, first);
      // Sixteen entries in order, then their Cr bytes and their Cb bytes.
      const __m256i e = _mm256_permute4x64_epi64(_mm256_packus_epi32(e0, e1), _MM_SHUFFLE(3, 1, 2, 0));
      const __m256i bytes = _mm256_permute4x64_epi64(
          _mm256_packus_epi16(_mm256_and_si256(e, low), _mm256_srli_epi16(e, 8)), _MM_SHUFFLE(3, 1, 2, 0));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(cr + x), _mm256_castsi256_si128(bytes));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(cb + x), _mm256_extracti128_si256(bytes, 1));
    }
  }
  if (whole < width)
    ApplyHueTable(src + whole, srcPitch, dst + whole, dstPitch, params, width - whole, height);
}

}  // namespace sathue

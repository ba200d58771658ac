#include <immintrin.h>

#include "filters/spatial/chromashift/kernels/across_forms.h"
#include "filters/spatial/chromashift/kernels/forms16.h"
#include "frame/kernels/vector256.h"

namespace cshift {
namespace {

// Sixteen XRGB pixels as B, G and R in 16-bit lanes, and back. Shuffles and
// unpacks work within each 16-byte half: pixels 0-3 and 8-11 are loaded beside
// 4-7 and 12-15 so that the lanes come out in order, and the halves are put
// back in order on the way out.
struct Pixels16x16 : simd::V256 {
  static constexpr bool kBytePairs = true;
  static __m128i Load128(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  // Each 16-bit lane's two bytes times the two signed bytes of m's lane, added.
  static R MulBytePairs(R v, R m) { return _mm256_maddubs_epi16(v, m); }
  // Pixels 0-7 from p in the low half of each vector, and the eight from
  // p + upper in the high half; with kHalf B, G and R come 32768 up, which
  // widening them with a high byte of 0x80 gives at no cost.
  template <bool kHalf>
  static void LoadPixels(const uint8_t* p, R& b, R& g, R& r, R& rg) {
    LoadHalves<kHalf>(p, 32, b, g, r, rg);
  }
  template <bool kHalf>
  static void LoadHalves(const uint8_t* p, int32_t upper, R& b, R& g, R& r, R& rg) {
    // Each half's four pixels as their four B, four R, four fourth bytes and
    // four G: R's eight bytes then end the one half that G's begin the other.
    const R planar = _mm256_setr_epi8(0, 4, 8, 12, 2, 6, 10, 14, 3, 7, 11, 15, 1, 5, 9, 13,  //
                                      0, 4, 8, 12, 2, 6, 10, 14, 3, 7, 11, 15, 1, 5, 9, 13);
    const R a = _mm256_shuffle_epi8(
        _mm256_inserti128_si256(_mm256_castsi128_si256(Load128(p)), Load128(p + upper), 1), planar);
    const R c = _mm256_shuffle_epi8(
        _mm256_inserti128_si256(_mm256_castsi128_si256(Load128(p + 16)), Load128(p + upper + 16), 1), planar);
    const R high = kHalf ? _mm256_set1_epi8(static_cast<char>(0x80)) : _mm256_setzero_si256();
    // Per half: eight B then eight R; eight fourth bytes then eight G.
    const R br = _mm256_unpacklo_epi32(a, c), xg = _mm256_unpackhi_epi32(a, c);
    b = _mm256_unpacklo_epi8(br, high);
    r = _mm256_unpackhi_epi8(br, high);
    g = _mm256_unpackhi_epi8(xg, high);
    rg = _mm256_unpackhi_epi8(br, xg);
  }
  struct Pixels {
    R b, g, r, rg;
  };
  // Pixels 0-7 and 16-23, then 8-15 and 24-31: narrowing packs each half's
  // lanes beside the other vector's, which puts the bytes in order.
  template <bool kHalf>
  static void LoadTwo(const uint8_t* p, Pixels& first, Pixels& second) {
    LoadHalves<kHalf>(p, 64, first.b, first.g, first.r, first.rg);
    LoadHalves<kHalf>(p + 32, 64, second.b, second.g, second.r, second.rg);
  }
  static void StoreTwo(uint8_t* p, R first, R second) { Store(p, _mm256_packus_epi16(first, second)); }
  // 32 samples widened for StorePixelsTwo: each vector's halves hold its
  // sixteen as 0-3, 8-11 and 4-7, 12-15, which narrowing two and unpacking
  // twice put back in order.
  struct Samples {
    R first, second;
  };
  static void LoadWidenedTwo(const uint8_t* p, Samples& s) {
    const R spread = _mm256_setr_epi8(0, -1, 1, -1, 2, -1, 3, -1, 8, -1, 9, -1, 10, -1, 11, -1,  //
                                      4, -1, 5, -1, 6, -1, 7, -1, 12, -1, 13, -1, 14, -1, 15, -1);
    s.first = _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(Load128(p)), spread);
    s.second = _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(Load128(p + 16)), spread);
  }
  // 32 pixels from lanes laid out as LoadWidenedTwo's, each narrowed to 0..255; the fourth byte 0.
  static void StorePixelsTwo(uint8_t* p, R b1, R g1, R r1, R b2, R g2, R r2) {
    const R zero = _mm256_setzero_si256();
    const R b = _mm256_packus_epi16(b1, b2), g = _mm256_packus_epi16(g1, g2), r = _mm256_packus_epi16(r1, r2);
    const R bgLow = _mm256_unpacklo_epi8(b, g), bgHigh = _mm256_unpackhi_epi8(b, g);
    const R rLow = _mm256_unpacklo_epi8(r, zero), rHigh = _mm256_unpackhi_epi8(r, zero);
    Store(p, _mm256_unpacklo_epi16(bgLow, rLow));
    Store(p + 32, _mm256_unpackhi_epi16(bgLow, rLow));
    Store(p + 64, _mm256_unpacklo_epi16(bgHigh, rHigh));
    Store(p + 96, _mm256_unpackhi_epi16(bgHigh, rHigh));
  }
  // Each narrowed to 0..255; the fourth byte 0.
  static void StorePixels(uint8_t* p, R b, R g, R r) {
    const R zero = _mm256_setzero_si256();
    const R br = _mm256_packus_epi16(b, r), g0 = _mm256_packus_epi16(g, zero);
    const R bg = _mm256_unpacklo_epi8(br, g0), r0 = _mm256_unpackhi_epi8(br, zero);
    const R lo = _mm256_unpacklo_epi16(bg, r0), hi = _mm256_unpackhi_epi16(bg, r0);
    Store(p, _mm256_permute2x128_si256(lo, hi, 0x20));
    Store(p + 32, _mm256_permute2x128_si256(lo, hi, 0x31));
  }
};

}  // namespace

void MovePackedAcross_u8_avx2(const uint8_t* src, int64_t srcPitch, uint8_t* dst, int64_t dstPitch,
                              const AcrossParams& p, int32_t width, int32_t rows) {
  PackedAcross<simd::V256>::Run(src, srcPitch, dst, dstPitch, p, width, rows);
}

void UnpackXrgb16_u8_avx2(const uint8_t* src, int64_t srcPitch, uint8_t* y, int64_t planePitch, const XrgbParams& p,
                          int32_t width, int32_t rows) {
  WithUnpackForms<Pixels16x16>(*p.tables,
                               [&](auto forms) { forms.Unpack(src, srcPitch, y, planePitch, p, width, rows); });
}

void PackXrgb16_u8_avx2(const uint8_t* y, int64_t planePitch, uint8_t* dst, int64_t dstPitch, const XrgbParams& p,
                        int32_t width, int32_t rows) {
  WithForms<Pixels16x16>(*p.tables, [&](auto forms) { forms.Pack(y, planePitch, dst, dstPitch, p, width, rows); });
}

}  // namespace cshift

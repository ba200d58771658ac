/*
 * Adapts the shared across, unpack and pack templates to 16-byte vectors. Pixels16x8 spreads XRGB
 * bytes into 16-bit lanes of B, G and R and narrows them back. The kernels at the end hold no loop
 * of their own: the two XRGB ones pass the tables in p to a selector, which calls the lambda with
 * the forms object that does the work.
 */
#include "filters/spatial/chromashift/kernels/across_forms.h"
#include "filters/spatial/chromashift/kernels/forms16.h"
#include "filters/spatial/chromashift/kernels/kernels.h"
#include "frame/kernels/vector128.h"

namespace cshift {
namespace {

// Eight XRGB pixels as B, G and R in 16-bit lanes, and back.
struct Pixels16x8 : simd::V128 {
  static constexpr bool kBytePairs = false;
  // With kHalf each 32768 up: one step a sample for all the tables that read it.
  template <bool kHalf>
  static void LoadPixels(const uint8_t* p, R& b, R& g, R& r, R&) {
    const R lo = Load(p), hi = Load(p + 16), byte = _mm_set1_epi32(0xFF);
    // The mask leaves 0..255 in each 32-bit lane, so the signed pack cannot saturate and the eight
    // pixels stay in order.
    const auto channel = [&](R a, R c) {
      const R v = _mm_packs_epi32(_mm_and_si128(a, byte), _mm_and_si128(c, byte));
      // The top bit of 0..255 is clear, so the XOR equals adding 32768: 200 becomes 0x80C8, which
      // is 32968 unsigned or -32568 signed.
      return kHalf ? _mm_xor_si128(v, _mm_set1_epi16(static_cast<int16_t>(0x8000))) : v;
    };
    b = channel(lo, hi);
    g = channel(_mm_srli_epi32(lo, 8), _mm_srli_epi32(hi, 8));
    // After this shift X still sits above R; the mask in channel drops it.
    r = channel(_mm_srli_epi32(lo, 16), _mm_srli_epi32(hi, 16));
  }
  // rg only fills the last argument of LoadPixels, which never writes it, so it holds no usable
  // value after LoadTwo.
  struct Pixels {
    R b, g, r, rg;
  };
  // Pixels 0-7 and 8-15.
  template <bool kHalf>
  static void LoadTwo(const uint8_t* p, Pixels& first, Pixels& second) {
    LoadPixels<kHalf>(p, first.b, first.g, first.r, first.rg);
    LoadPixels<kHalf>(p + 32, second.b, second.g, second.r, second.rg);
  }
  // The pack reads its lanes as signed: 300 is stored as 255 and -5 as 0.
  static void StoreTwo(uint8_t* p, R first, R second) { Store(p, _mm_packus_epi16(first, second)); }
  // Pixels 0-7 and 8-15.
  struct Samples {
    R first, second;
  };
  static void LoadWidenedTwo(const uint8_t* p, Samples& s) {
    s.first = LoadWidened(p);
    s.second = LoadWidened(p + 8);
  }
  // Sixteen pixels, each narrowed to 0..255; the fourth byte 0.
  static void StorePixelsTwo(uint8_t* p, R b1, R g1, R r1, R b2, R g2, R r2) {
    const R zero = _mm_setzero_si128();
    const R b = _mm_packus_epi16(b1, b2), g = _mm_packus_epi16(g1, g2), r = _mm_packus_epi16(r1, r2);
    // Interleaving bytes gives B0 G0 B1 G1 here and R0 0 R1 0 below; interleaving those as 16-bit
    // units then gives B0 G0 R0 0, one whole pixel in memory order.
    const R bgLow = _mm_unpacklo_epi8(b, g), bgHigh = _mm_unpackhi_epi8(b, g);
    const R rLow = _mm_unpacklo_epi8(r, zero), rHigh = _mm_unpackhi_epi8(r, zero);
    Store(p, _mm_unpacklo_epi16(bgLow, rLow));
    Store(p + 16, _mm_unpackhi_epi16(bgLow, rLow));
    Store(p + 32, _mm_unpacklo_epi16(bgHigh, rHigh));
    Store(p + 48, _mm_unpackhi_epi16(bgHigh, rHigh));
  }
  // Each narrowed to 0..255; the fourth byte 0.
  static void StorePixels(uint8_t* p, R b, R g, R r) {
    const R zero = _mm_setzero_si128();
    // B fills the low half of br and R the high half, so one pack serves both: the low unpack
    // pairs B with G, the high one R with zero.
    const R br = _mm_packus_epi16(b, r), g0 = _mm_packus_epi16(g, zero);
    const R bg = _mm_unpacklo_epi8(br, g0), r0 = _mm_unpackhi_epi8(br, zero);
    Store(p, _mm_unpacklo_epi16(bg, r0));
    Store(p + 16, _mm_unpackhi_epi16(bg, r0));
  }
};

}  // namespace

void MovePackedAcross_u8_sse2(const uint8_t* src, int64_t srcPitch, uint8_t* dst, int64_t dstPitch,
                              const AcrossParams& p, int32_t width, int32_t rows) {
  PackedAcross<simd::V128>::Run(src, srcPitch, dst, dstPitch, p, width, rows);
}

void UnpackXrgb16_u8_sse2(const uint8_t* src, int64_t srcPitch, uint8_t* y, int64_t planePitch, const XrgbParams& p,
                          int32_t width, int32_t rows) {
  WithUnpackForms<Pixels16x8>(*p.tables,
                              [&](auto forms) { forms.Unpack(src, srcPitch, y, planePitch, p, width, rows); });
}

void PackXrgb16_u8_sse2(const uint8_t* y, int64_t planePitch, uint8_t* dst, int64_t dstPitch, const XrgbParams& p,
                        int32_t width, int32_t rows) {
  WithForms<Pixels16x8>(*p.tables, [&](auto forms) { forms.Pack(y, planePitch, dst, dstPitch, p, width, rows); });
}

}  // namespace cshift

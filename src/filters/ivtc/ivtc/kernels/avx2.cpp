// The 32-byte members of the AVX2 level: the comb map with its row
// differences, the field SAD and the conversions to RGB32. Each row takes
// whole 32-byte steps, then the rest by the 16-byte members (here in VEX
// encoding), which end it by the plain rule. The sums are the AVX level's.
//
// The unpacks and packs of 32-byte registers work within each 16-byte half:
// the inputs are loaded so that each half holds what the 16-byte form would
// hold for its part of the step, and the results are put in order once.
#include <immintrin.h>

#include "filters/ivtc/ivtc/kernels/vector128.h"
#include "frame/kernels/vector256.h"

namespace ivtc {
namespace {

using simd::V256;

inline __m256i Set16x(int16_t v) { return _mm256_set1_epi16(v); }
inline __m256i AbsDiff8(__m256i a, __m256i b) { return _mm256_sub_epi8(_mm256_max_epu8(a, b), _mm256_min_epu8(a, b)); }
// 0xFF where a <= b (unsigned).
inline __m256i NotAbove8(__m256i a, __m256i b) {
  return _mm256_cmpeq_epi8(_mm256_subs_epu8(a, b), _mm256_setzero_si256());
}
inline __m256i DiffBits8() { return _mm256_set1_epi32(0x00FCFCFC); }

// The 16 bytes at lo in the low half, those at hi in the high half.
inline __m256i LoadHalves(const uint8_t* lo, const uint8_t* hi) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(Load(lo)), Load(hi), 1);
}
inline __m256i Widened(const uint8_t* p) { return _mm256_cvtepu8_epi16(Load(p)); }

// Eight pixels in a 256-bit register, for the row walks of whole pixels.
struct Pixels8 {
  using R = __m256i;
  using Acc = __m256i;
  static constexpr int32_t kPixels = 8;
  static R Load(const uint8_t* p) { return V256::Load(p); }
  static void Store(uint8_t* p, R v) { V256::Store(p, v); }
  static R And(R a, R b) { return V256::And(a, b); }
  static R AbsDiff(R a, R b) { return AbsDiff8(a, b); }
  static R DiffBits() { return DiffBits8(); }
  static Acc NewAcc() { return _mm256_setzero_si256(); }
  static Acc AddSad(Acc a, R bytes) { return _mm256_add_epi64(a, _mm256_sad_epu8(bytes, _mm256_setzero_si256())); }
  static uint32_t Total(Acc a) {
    const __m128i sums = _mm_add_epi64(_mm256_castsi256_si128(a), _mm256_extracti128_si256(a, 1));
    return Low32(sums);
  }
};

// The 256-bit TableTerm: the same lines, sixteen lanes.
inline __m256i TableTerm32(__m256i x, __m256i base, __m256i a, __m256i b, __m256i offset, __m256i sub) {
  const __m256i k = _mm256_sub_epi16(x, base);
  const __m256i rest = _mm256_add_epi16(_mm256_mullo_epi16(k, b), offset);
  const __m256i fraction =
      _mm256_srli_epi16(_mm256_mulhi_epu16(rest, Set16x(static_cast<int16_t>(33555))), 7);
  return _mm256_sub_epi16(_mm256_add_epi16(_mm256_mullo_epi16(k, a), fraction), sub);
}

// The slopes hidden from the compiler, as in the 16-byte form.
struct Slopes32 {
  static __m256i Opaque(int16_t v) {
    __m256i r = Set16x(v);
    __asm__("" : "+x"(r));
    return r;
  }
  const __m256i lumaA = Opaque(74), lumaB = Opaque(124);
  const __m256i blueA = Opaque(129), blueB = Opaque(38);
  const __m256i redA = Opaque(102), redB = Opaque(36);
  const __m256i cbGreenA = Opaque(-25), cbGreenB = Opaque(-6);
  const __m256i crGreenA = Opaque(-52), crGreenB = Opaque(-8);
};

// Thirty-two pixels as 128 bytes of RGB32, Pixels16 in each half: the low
// half makes pixels 0-15 (luma lanes 0-7 in yLo, 8-15 in yHi, pairs 0-7 in
// cb and cr), the high half pixels 16-31 (pairs 8-15).
template <bool Stream>
inline void Pixels32(__m256i yLo, __m256i yHi, __m256i cb, __m256i cr, uint8_t* d, const Slopes32& s) {
  const __m256i zero = _mm256_setzero_si256(), chromaBase = Set16x(128);
  const auto lumaOf = [&](__m256i y) { return TableTerm32(y, Set16x(16), s.lumaA, s.lumaB, Set16x(8125), zero); };
  const __m256i lumaLo = lumaOf(yLo), lumaHi = lumaOf(yHi);
  const __m256i blue = TableTerm32(cb, chromaBase, s.blueA, s.blueB, Set16x(4875), Set16x(19));
  const __m256i red = TableTerm32(cr, chromaBase, s.redA, s.redB, Set16x(4625), Set16x(18));
  const __m256i green =
      _mm256_add_epi16(TableTerm32(cb, chromaBase, s.cbGreenA, s.cbGreenB, Set16x(875), Set16x(3)),
                       TableTerm32(cr, chromaBase, s.crGreenA, s.crGreenB, Set16x(1125), Set16x(4)));
  const auto channel = [&](__m256i term) {
    const __m256i lo = _mm256_srai_epi16(_mm256_adds_epi16(lumaLo, _mm256_unpacklo_epi16(term, term)), 6);
    const __m256i hi = _mm256_srai_epi16(_mm256_adds_epi16(lumaHi, _mm256_unpackhi_epi16(term, term)), 6);
    return _mm256_packus_epi16(lo, hi);
  };
  const __m256i b = channel(blue), g = channel(green), r = channel(red);
  const __m256i bgLo = _mm256_unpacklo_epi8(b, g), bgHi = _mm256_unpackhi_epi8(b, g);
  const __m256i r0Lo = _mm256_unpacklo_epi8(r, zero), r0Hi = _mm256_unpackhi_epi8(r, zero);
  // Pixels 4k to 4k + 3 in the low half of out[k], 16 + 4k to 19 + 4k in its high half.
  const __m256i out[4] = {_mm256_unpacklo_epi16(bgLo, r0Lo), _mm256_unpackhi_epi16(bgLo, r0Lo),
                          _mm256_unpacklo_epi16(bgHi, r0Hi), _mm256_unpackhi_epi16(bgHi, r0Hi)};
  const __m256i rows[4] = {_mm256_permute2x128_si256(out[0], out[1], 0x20),
                           _mm256_permute2x128_si256(out[2], out[3], 0x20),
                           _mm256_permute2x128_si256(out[0], out[1], 0x31),
                           _mm256_permute2x128_si256(out[2], out[3], 0x31)};
  for (int k = 0; k < 4; ++k) {
    if constexpr (Stream) _mm256_stream_si256(reinterpret_cast<__m256i*>(d + 32 * k), rows[k]);
    else V256::Store(d + 32 * k, rows[k]);
  }
}

struct Avx2Ops : VectorOps {
  // Sixteen pixel pairs a step. Each half of the two source registers holds
  // what one 16-byte load holds in the 16-byte form: pairs 0-3 and 8-11, 4-7
  // and 12-15.
  template <int L>
  static void Row(const uint8_t* s, uint8_t* d, int32_t pairs, const YuvToRgbTables& t) {
    const __m256i low = Set16x(0x00FF), lowWord = _mm256_set1_epi32(0x0000FFFF);
    const Slopes32 slopes;
    const auto luma = [&](__m256i v) { return L == 0 ? _mm256_and_si256(v, low) : _mm256_srli_epi16(v, 8); };
    const auto chroma = [&](__m256i v) { return L == 0 ? _mm256_srli_epi16(v, 8) : _mm256_and_si256(v, low); };
    int32_t j = 0;
    for (; j + 16 <= pairs; j += 16) {
      const uint8_t* p = s + 4 * j;
      const __m256i src0 = LoadHalves(p, p + 32), src1 = LoadHalves(p + 16, p + 48);
      const __m256i c0 = chroma(src0), c1 = chroma(src1);
      const __m256i cb = _mm256_packs_epi32(_mm256_and_si256(c0, lowWord), _mm256_and_si256(c1, lowWord));
      const __m256i cr = _mm256_packs_epi32(_mm256_srli_epi32(c0, 16), _mm256_srli_epi32(c1, 16));
      Pixels32<false>(luma(src0), luma(src1), cb, cr, d + 8 * j, slopes);
    }
    VectorOps::Row<L>(s + 4 * j, d + 8 * j, pairs - j, t);
  }

  static void YuvRow(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* out, int32_t width,
                     const YuvToRgbTables& t) {
    YuvRowAs<false>(y, cb, cr, out, width, t);
  }
  // Sixteen pairs whose two luma samples are both in the row a step.
  template <bool Stream>
  static void YuvRowAs(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* out, int32_t width,
                       const YuvToRgbTables& t) {
    const __m256i zero = _mm256_setzero_si256();
    const Slopes32 slopes;
    const int32_t whole = width / 2;
    int32_t j = 0;
    for (; j + 16 <= whole; j += 16) {
      const __m256i luma = V256::Load(y + 2 * j);
      Pixels32<Stream>(_mm256_unpacklo_epi8(luma, zero), _mm256_unpackhi_epi8(luma, zero), Widened(cb + j),
                       Widened(cr + j), out + 8 * j, slopes);
    }
    VectorOps::YuvRowAs<Stream>(y + 2 * j, cb + j, cr + j, out + 8 * j, width - 2 * j, t);
  }

  // 0xFFFFFFFF in each of eight pixels that the comb test leaves clean.
  static __m256i Clean(__m256i vx, __m256i vu, __m256i vd, __m256i threshold, __m256i& up, __m256i& down) {
    up = AbsDiff8(vx, vu);
    down = AbsDiff8(vx, vd);
    const __m256i sameSide = _mm256_cmpeq_epi8(NotAbove8(vu, vx), NotAbove8(vd, vx));
    const __m256i close = _mm256_or_si256(NotAbove8(up, threshold), NotAbove8(down, threshold));
    const __m256i combed = _mm256_and_si256(_mm256_andnot_si256(close, sameSide), _mm256_set1_epi32(0x00FFFFFF));
    return _mm256_cmpeq_epi32(combed, _mm256_setzero_si256());
  }
  // Map bytes of 32 pixels from their four clean masks. The packs leave each
  // mask's pixels 0-3 in the low half and 4-7 in the high one.
  static __m256i Marks(__m256i c0, __m256i c1, __m256i c2, __m256i c3) {
    const __m256i packed = _mm256_packs_epi16(_mm256_packs_epi32(c0, c1), _mm256_packs_epi32(c2, c3));
    const __m256i ordered = _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    return _mm256_andnot_si256(ordered, _mm256_set1_epi8(1));
  }

  template <bool Differences>
  static void CombRow(const uint8_t* x, const uint8_t* u, const uint8_t* d, uint8_t* map, uint8_t* diffUp,
                      uint8_t* diffDown, int32_t w, uint8_t t) {
    const __m256i threshold = _mm256_set1_epi8(static_cast<char>(t));
    const auto block = [&](int32_t p) {
      __m256i up, down;
      const __m256i clean =
          Clean(V256::Load(x + 4 * p), V256::Load(u + 4 * p), V256::Load(d + 4 * p), threshold, up, down);
      if constexpr (Differences) {
        V256::Store(diffUp + 4 * p, _mm256_and_si256(up, DiffBits8()));
        V256::Store(diffDown + 4 * p, _mm256_and_si256(down, DiffBits8()));
      }
      return clean;
    };
    int32_t p = 0;
    for (; p + 32 <= w; p += 32) {
      const __m256i c0 = block(p), c1 = block(p + 8), c2 = block(p + 16), c3 = block(p + 24);
      V256::Store(map + p, Marks(c0, c1, c2, c3));
    }
    if constexpr (Differences)
      VectorOps::CombRow<true>(x + 4 * p, u + 4 * p, d + 4 * p, map + p, diffUp + 4 * p, diffDown + 4 * p, w - p, t);
    else VectorOps::CombRow<false>(x + 4 * p, u + 4 * p, d + 4 * p, map + p, nullptr, nullptr, w - p, t);
  }
  static void Comb(const uint8_t* x, const uint8_t* u, const uint8_t* d, uint8_t* map, int32_t w, uint8_t t) {
    CombRow<false>(x, u, d, map, nullptr, nullptr, w, t);
  }
  static void CombBetween(const uint8_t* x, const uint8_t* u, const uint8_t* d, uint8_t* map, uint8_t* diffUp,
                          uint8_t* diffDown, int32_t w, uint8_t t) {
    CombRow<true>(x, u, d, map, diffUp, diffDown, w, t);
  }

  // Whole 32-byte steps, then the 16-byte member.
  static void Diff(const uint8_t* p, const uint8_t* q, uint8_t* out, int32_t w) {
    const int32_t whole = w / Pixels8::kPixels * Pixels8::kPixels;
    forms::PixelRows<Pixels8>::Diff(p, q, out, whole);
    VectorOps::Diff(p + 4 * whole, q + 4 * whole, out + 4 * whole, w - whole);
  }
  static uint32_t Sad(const uint8_t* x, const uint8_t* y, int32_t w) {
    const int32_t whole = w / Pixels8::kPixels * Pixels8::kPixels;
    return forms::PixelRows<Pixels8>::Sad(x, y, whole) + VectorOps::Sad(x + 4 * whole, y + 4 * whole, w - whole);
  }
};

// The 4:2:0 conversion of an image not read again soon, stored past the
// caches where a row is 32-byte aligned.
struct StreamOps32 : Avx2Ops {
  static void YuvRow(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* out, int32_t width,
                     const YuvToRgbTables& t) {
    if ((reinterpret_cast<uintptr_t>(out) & 31) == 0) YuvRowAs<true>(y, cb, cr, out, width, t);
    else YuvRowAs<false>(y, cb, cr, out, width, t);
  }
};

void Planar420ToRgbStreamed32(const Planar420Args& a, int32_t first, int32_t end, uint8_t* scratch, int32_t stride,
                              const YuvToRgbTables& tables) {
  forms::Planar420ToRgb<StreamOps32>(a, first, end, scratch, stride, tables);
  _mm_sfence();
}

}  // namespace
}  // namespace ivtc

const ivtc::LevelKernels& ivtc::Kernels_avx2() {
  static const LevelKernels kernels = [] {
    LevelKernels k = Kernels_avx();
    k.yuyvToRgb = &forms::PackedToRgb<Avx2Ops, 0>;
    k.uyvyToRgb = &forms::PackedToRgb<Avx2Ops, 1>;
    k.planar420ToRgb = &forms::Planar420ToRgb<Avx2Ops>;
    k.combDifference = &forms::CombDifference<Avx2Ops>;
    k.fieldSad = &forms::FieldSad<Avx2Ops>;
    return k;
  }();
  return kernels;
}

ivtc::Planar420ToRgbFn ivtc::Planar420ToRgbStreamed_avx2() { return &Planar420ToRgbStreamed32; }

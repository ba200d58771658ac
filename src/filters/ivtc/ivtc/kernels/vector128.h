// The 16-byte members of the SSE2 and AVX levels; included only by their files,
// each compiling it with its own instruction-set flags (AVX: the same
// operations in VEX encoding). Four pixels a step, the rest of a row by the
// plain rule.
#pragma once

#include <emmintrin.h>

#include "filters/ivtc/ivtc/kernels/forms.h"
#include "frame/kernels/vector128.h"

namespace ivtc {
namespace {

using simd::V128;

inline __m128i Load(const uint8_t* p) { return V128::Load(p); }
inline void Store(uint8_t* p, __m128i v) { V128::Store(p, v); }
inline void Store4(uint8_t* p, __m128i v) {
  const int32_t low = _mm_cvtsi128_si32(v);
  std::memcpy(p, &low, 4);
}

inline __m128i AbsDiff(__m128i a, __m128i b) { return _mm_sub_epi8(_mm_max_epu8(a, b), _mm_min_epu8(a, b)); }
// 0xFF where a <= b (unsigned).
inline __m128i NotAbove(__m128i a, __m128i b) { return _mm_cmpeq_epi8(_mm_subs_epu8(a, b), _mm_setzero_si128()); }
inline __m128i ColourBytes() { return _mm_set1_epi32(0x00FFFFFF); }
inline __m128i DiffBits() { return _mm_set1_epi32(0x00FCFCFC); }

// 0xFF in every byte of each of the four pixels whose map byte is not 0.
inline __m128i MapPixels(const uint8_t* map) {
  int32_t m;
  std::memcpy(&m, map, 4);
  const __m128i bytes = _mm_cvtsi32_si128(m);
  const __m128i pairs = _mm_unpacklo_epi8(bytes, bytes);
  const __m128i quads = _mm_unpacklo_epi16(pairs, pairs);
  return _mm_andnot_si128(_mm_cmpeq_epi8(quads, _mm_setzero_si128()), _mm_set1_epi8(-1));
}

inline uint32_t Low32(__m128i sums) {
  return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_add_epi64(sums, _mm_unpackhi_epi64(sums, sums))));
}

// a k + floor((b k + offset) / 250) - sub per 16-bit lane, k = x - base: each
// table of the conversion is the integer part of its slope times k plus the
// floor of the rest over 250, which the offset keeps between 0 and 37761 so
// that the division is exact as a multiply by 33555 / 2^23.
inline __m128i TableTerm(__m128i x, __m128i base, __m128i a, __m128i b, __m128i offset, __m128i sub) {
  const __m128i k = _mm_sub_epi16(x, base);
  const __m128i rest = _mm_add_epi16(_mm_mullo_epi16(k, b), offset);
  const __m128i fraction = _mm_srli_epi16(_mm_mulhi_epu16(rest, _mm_set1_epi16(static_cast<int16_t>(33555))), 7);
  return _mm_sub_epi16(_mm_add_epi16(_mm_mullo_epi16(k, a), fraction), sub);
}

inline __m128i Set16(int16_t v) { return _mm_set1_epi16(v); }

// The slopes of the conversion's lines, for its multiplies. Their values are
// hidden from the compiler, which would otherwise spell each multiply by a
// constant as shifts and adds that cost several times the one instruction.
struct Slopes {
  static __m128i Opaque(int16_t v) {
    __m128i r = Set16(v);
    __asm__("" : "+x"(r));
    return r;
  }
  const __m128i lumaA = Opaque(74), lumaB = Opaque(124);
  const __m128i blueA = Opaque(129), blueB = Opaque(38);
  const __m128i redA = Opaque(102), redB = Opaque(36);
  const __m128i cbGreenA = Opaque(-25), cbGreenB = Opaque(-6);
  const __m128i crGreenA = Opaque(-52), crGreenB = Opaque(-8);
};

// Sixteen pixels from their luma (16-bit lanes, pixels 0-7 and 8-15) and their
// eight pairs' Cb and Cr (16-bit lanes), stored as 64 bytes of RGB32. Each
// chroma term is made once a pair and then widened to both of its pixels. The
// sums clamp at 16 bits as the plain ones clamp at 255 after the shift: only
// luma plus blue can pass 32767, and then both give 255; the two green terms
// are small enough to add first.
template <bool Stream = false>
inline void Pixels16(__m128i yLo, __m128i yHi, __m128i cb, __m128i cr, uint8_t* d, const Slopes& s) {
  const __m128i zero = _mm_setzero_si128(), chromaBase = Set16(128);
  const auto lumaOf = [&](__m128i y) { return TableTerm(y, Set16(16), s.lumaA, s.lumaB, Set16(8125), zero); };
  const __m128i lumaLo = lumaOf(yLo), lumaHi = lumaOf(yHi);
  const __m128i blue = TableTerm(cb, chromaBase, s.blueA, s.blueB, Set16(4875), Set16(19));
  const __m128i red = TableTerm(cr, chromaBase, s.redA, s.redB, Set16(4625), Set16(18));
  const __m128i green = _mm_add_epi16(TableTerm(cb, chromaBase, s.cbGreenA, s.cbGreenB, Set16(875), Set16(3)),
                                      TableTerm(cr, chromaBase, s.crGreenA, s.crGreenB, Set16(1125), Set16(4)));
  const auto channel = [&](__m128i term) {
    const __m128i lo = _mm_srai_epi16(_mm_adds_epi16(lumaLo, _mm_unpacklo_epi16(term, term)), 6);
    const __m128i hi = _mm_srai_epi16(_mm_adds_epi16(lumaHi, _mm_unpackhi_epi16(term, term)), 6);
    return _mm_packus_epi16(lo, hi);
  };
  const __m128i b = channel(blue), g = channel(green), r = channel(red);
  const __m128i bgLo = _mm_unpacklo_epi8(b, g), bgHi = _mm_unpackhi_epi8(b, g);
  const __m128i r0Lo = _mm_unpacklo_epi8(r, zero), r0Hi = _mm_unpackhi_epi8(r, zero);
  const __m128i out[4] = {_mm_unpacklo_epi16(bgLo, r0Lo), _mm_unpackhi_epi16(bgLo, r0Lo),
                          _mm_unpacklo_epi16(bgHi, r0Hi), _mm_unpackhi_epi16(bgHi, r0Hi)};
  for (int k = 0; k < 4; ++k) {
    if constexpr (Stream) _mm_stream_si128(reinterpret_cast<__m128i*>(d + 16 * k), out[k]);
    else Store(d + 16 * k, out[k]);
  }
}

inline __m128i Load8(const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }

// Four pixels in a 128-bit register.
struct Pixels4 {
  using R = __m128i;
  using Acc = __m128i;
  static constexpr int32_t kPixels = 4;
  static R Load(const uint8_t* p) { return V128::Load(p); }
  static void Store(uint8_t* p, R v) { V128::Store(p, v); }
  static R And(R a, R b) { return V128::And(a, b); }
  static R AbsDiff(R a, R b) { return ivtc::AbsDiff(a, b); }
  static R ColourBytes() { return ivtc::ColourBytes(); }
  static R DiffBits() { return ivtc::DiffBits(); }
  static R MapPixels(const uint8_t* map) { return ivtc::MapPixels(map); }
  static Acc NewAcc() { return _mm_setzero_si128(); }
  static Acc AddSad(Acc a, R bytes) { return _mm_add_epi64(a, _mm_sad_epu8(bytes, _mm_setzero_si128())); }
  static uint32_t Total(Acc a) { return Low32(a); }
  // The masks of sixteen pixels from their sixteen map bytes.
  static constexpr int32_t kMapGroup = 4;
  static void MapGroup(const uint8_t* map, R (&masks)[4]) {
    const __m128i set = _mm_xor_si128(_mm_cmpeq_epi8(Load(map), _mm_setzero_si128()), _mm_set1_epi8(-1));
    const __m128i low = _mm_unpacklo_epi8(set, set), high = _mm_unpackhi_epi8(set, set);
    masks[0] = _mm_unpacklo_epi16(low, low);
    masks[1] = _mm_unpackhi_epi16(low, low);
    masks[2] = _mm_unpacklo_epi16(high, high);
    masks[3] = _mm_unpackhi_epi16(high, high);
  }
  // The pairs of four columns: their indices made four at a time, each table's
  // taken out two at a time.
  static void CountPairs(R even, R odd, forms::ColourPairCounts& counts) {
    const __m128i low = _mm_set1_epi32(0x3F), high = _mm_set1_epi32(0xFC0);
    const auto pairs = [&](__m128i first, __m128i second) {
      return _mm_or_si128(_mm_and_si128(first, low), _mm_and_si128(second, high));
    };
    // Bytes 0 and 1 of each pixel of either row, and byte 2 of both.
    const __m128i index[3] = {pairs(_mm_srli_epi32(even, 2), _mm_srli_epi32(even, 4)),
                              pairs(_mm_srli_epi32(odd, 2), _mm_srli_epi32(odd, 4)),
                              pairs(_mm_srli_epi32(even, 18), _mm_srli_epi32(odd, 12))};
    uint64_t two[3][2];
    for (int t = 0; t < 3; ++t) {
      two[t][0] = static_cast<uint64_t>(_mm_cvtsi128_si64(index[t]));
      two[t][1] = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(index[t], index[t])));
    }
    for (int h = 0; h < 2; ++h) {
      for (int t = 0; t < 3; ++t) ++counts.Table(t)[static_cast<uint32_t>(two[t][h])];
      for (int t = 0; t < 3; ++t) ++counts.Table(t)[two[t][h] >> 32];
    }
  }
};

struct VectorOps : forms::PixelRows<Pixels4> {
  // Eight pixel pairs a step; the luma of a pair is at bytes L and L + 2,
  // its Cb at 1 - L and its Cr at 3 - L.
  template <int L>
  static void Row(const uint8_t* s, uint8_t* d, int32_t pairs, const YuvToRgbTables& t) {
    const __m128i low = _mm_set1_epi16(0x00FF), lowWord = _mm_set1_epi32(0x0000FFFF);
    const Slopes slopes;
    const auto luma = [&](__m128i v) { return L == 0 ? _mm_and_si128(v, low) : _mm_srli_epi16(v, 8); };
    const auto chroma = [&](__m128i v) { return L == 0 ? _mm_srli_epi16(v, 8) : _mm_and_si128(v, low); };
    int32_t j = 0;
    for (; j + 8 <= pairs; j += 8) {
      const __m128i src0 = Load(s + 4 * j), src1 = Load(s + 4 * j + 16);
      const __m128i c0 = chroma(src0), c1 = chroma(src1);
      const __m128i cb = _mm_packs_epi32(_mm_and_si128(c0, lowWord), _mm_and_si128(c1, lowWord));
      const __m128i cr = _mm_packs_epi32(_mm_srli_epi32(c0, 16), _mm_srli_epi32(c1, 16));
      Pixels16(luma(src0), luma(src1), cb, cr, d + 8 * j, slopes);
    }
    for (; j < pairs; ++j) forms::PackedPair<L>(s + 4 * j, d + 8 * j, t);
  }

  // Eight pairs whose two luma samples are both in the row a step.
  static void YuvRow(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* out, int32_t width,
                     const YuvToRgbTables& t) {
    YuvRowAs<false>(y, cb, cr, out, width, t);
  }
  template <bool Stream>
  static void YuvRowAs(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* out, int32_t width,
                       const YuvToRgbTables& t) {
    const __m128i zero = _mm_setzero_si128();
    const Slopes slopes;
    const int32_t whole = width / 2;
    int32_t j = 0;
    for (; j + 8 <= whole; j += 8) {
      const __m128i luma = Load(y + 2 * j);
      Pixels16<Stream>(_mm_unpacklo_epi8(luma, zero), _mm_unpackhi_epi8(luma, zero),
                       _mm_unpacklo_epi8(Load8(cb + j), zero), _mm_unpacklo_epi8(Load8(cr + j), zero), out + 8 * j, slopes);
    }
    for (; j < (width + 1) / 2; ++j) {
      uint8_t pair[4];
      forms::YuyvPair(y, cb, cr, width, j, pair);
      forms::PackedPair<0>(pair, out + 8 * j, t);
    }
  }

  static void ChromaFlags(const uint8_t* up, const uint8_t* c, const uint8_t* down, uint8_t* f, int32_t n) {
    const __m128i step = _mm_set1_epi8(kChromaCombThreshold - 1), zero = _mm_setzero_si128();
    // 0xFF where a - b falls short of the threshold.
    const auto shortOf = [&](__m128i a, __m128i b) { return _mm_cmpeq_epi8(_mm_subs_epu8(_mm_subs_epu8(a, b), step), zero); };
    int32_t x = 0;
    for (; x + 16 <= n; x += 16) {
      const __m128i vu = Load(up + x), vc = Load(c + x), vd = Load(down + x);
      const __m128i notAbove = _mm_or_si128(shortOf(vc, vu), shortOf(vc, vd));
      const __m128i notBelow = _mm_or_si128(shortOf(vu, vc), shortOf(vd, vc));
      Store(f + x, _mm_andnot_si128(_mm_and_si128(notAbove, notBelow), _mm_set1_epi8(1)));
    }
    for (; x < n; ++x) f[x] = forms::ChromaCombed(up[x], c[x], down[x]);
  }

  static void Chroma(const forms::ChromaSource& s, uint8_t* out, int32_t n) {
    if (s.b == nullptr) {
      std::memcpy(out, s.a, static_cast<size_t>(n));
      return;
    }
    const __m128i zero = _mm_setzero_si128();
    const __m128i wa = _mm_set1_epi16(static_cast<int16_t>(s.wa)), wb = _mm_set1_epi16(static_cast<int16_t>(s.wb));
    const __m128i wc = _mm_set1_epi16(static_cast<int16_t>(s.wc)), wd = _mm_set1_epi16(static_cast<int16_t>(s.wd));
    // (w0 p + w1 q + round) >> shift on 16 samples, in two halves of 16-bit lanes.
    const auto weigh = [&](__m128i p, __m128i q, __m128i w0, __m128i w1, int16_t round, int shift) {
      const __m128i r = _mm_set1_epi16(round);
      const auto half = [&](__m128i ph, __m128i qh) {
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(ph, w0), _mm_mullo_epi16(qh, w1)), r), shift);
      };
      return _mm_packus_epi16(half(_mm_unpacklo_epi8(p, zero), _mm_unpacklo_epi8(q, zero)),
                              half(_mm_unpackhi_epi8(p, zero), _mm_unpackhi_epi8(q, zero)));
    };
    int32_t x = 0;
    for (; x + 16 <= n; x += 16) {
      const auto field = [&] { return weigh(Load(s.a + x), Load(s.b + x), wa, wb, 4, 3); };
      if (s.flagA == nullptr) {
        Store(out + x, field());
        continue;
      }
      // Only the form the flags ask for where all sixteen ask for the same one.
      const __m128i neither = _mm_cmpeq_epi8(_mm_or_si128(Load(s.flagA + x), Load(s.flagB + x)), zero);
      const int frameForm = _mm_movemask_epi8(neither);
      if (frameForm == 0) {
        Store(out + x, field());
        continue;
      }
      const __m128i frame = weigh(Load(s.c + x), Load(s.d + x), wc, wd, 2, 2);
      Store(out + x, frameForm == 0xFFFF ? frame : V128::Select(neither, frame, field()));
    }
    for (; x < n; ++x) out[x] = s.At(x);
  }

  // 0xFFFFFFFF in each of four pixels that the comb test leaves clean; the
  // absolute differences from u and d on the way.
  static __m128i Clean(__m128i vx, __m128i vu, __m128i vd, __m128i threshold, __m128i& up, __m128i& down) {
    up = AbsDiff(vx, vu);
    down = AbsDiff(vx, vd);
    const __m128i sameSide = _mm_cmpeq_epi8(NotAbove(vu, vx), NotAbove(vd, vx));
    const __m128i close = _mm_or_si128(NotAbove(up, threshold), NotAbove(down, threshold));
    const __m128i combed = _mm_and_si128(_mm_andnot_si128(close, sameSide), ColourBytes());
    return _mm_cmpeq_epi32(combed, _mm_setzero_si128());
  }
  // Map bytes (1 combed) of sixteen pixels from their four clean masks.
  static __m128i Marks(__m128i c0, __m128i c1, __m128i c2, __m128i c3) {
    return _mm_andnot_si128(_mm_packs_epi16(_mm_packs_epi32(c0, c1), _mm_packs_epi32(c2, c3)), _mm_set1_epi8(1));
  }

  // Sixteen pixels a step, then four, then the plain rule. With diff rows
  // given, also the differences of x from u and from d.
  template <bool Differences>
  static void CombRow(const uint8_t* x, const uint8_t* u, const uint8_t* d, uint8_t* map, uint8_t* diffUp,
                      uint8_t* diffDown, int32_t w, uint8_t t) {
    const __m128i threshold = _mm_set1_epi8(static_cast<char>(t));
    const auto block = [&](int32_t p) {
      __m128i up, down;
      const __m128i clean = Clean(Load(x + 4 * p), Load(u + 4 * p), Load(d + 4 * p), threshold, up, down);
      if constexpr (Differences) {
        Store(diffUp + 4 * p, _mm_and_si128(up, DiffBits()));
        Store(diffDown + 4 * p, _mm_and_si128(down, DiffBits()));
      }
      return clean;
    };
    int32_t p = 0;
    for (; p + 16 <= w; p += 16) {
      const __m128i c0 = block(p), c1 = block(p + 4), c2 = block(p + 8), c3 = block(p + 12);
      Store(map + p, Marks(c0, c1, c2, c3));
    }
    for (; p + 4 <= w; p += 4) {
      const __m128i c = block(p);
      Store4(map + p, Marks(c, c, c, c));
    }
    for (; p < w; ++p) {
      map[p] = forms::CombPixel(x + 4 * p, u + 4 * p, d + 4 * p, t);
      if constexpr (Differences) {
        forms::DiffPixel(x + 4 * p, u + 4 * p, diffUp + 4 * p);
        forms::DiffPixel(x + 4 * p, d + 4 * p, diffDown + 4 * p);
      }
    }
  }
  static void Comb(const uint8_t* x, const uint8_t* u, const uint8_t* d, uint8_t* map, int32_t w, uint8_t t) {
    CombRow<false>(x, u, d, map, nullptr, nullptr, w, t);
  }
  static void CombBetween(const uint8_t* x, const uint8_t* u, const uint8_t* d, uint8_t* map, uint8_t* diffUp,
                          uint8_t* diffDown, int32_t w, uint8_t t) {
    CombRow<true>(x, u, d, map, diffUp, diffDown, w, t);
  }
};

constexpr LevelKernels k128{&forms::PackedToRgb<VectorOps, 0>,  &forms::PackedToRgb<VectorOps, 1>,
                            &forms::Planar420ToRgb<VectorOps>,   &forms::CombDifference<VectorOps>,
                            &forms::MapSum<VectorOps>,           &forms::MapSumHistogram<VectorOps>,
                            &forms::FieldSad<VectorOps>,         nullptr};

// --- The 4:2:0 conversion of an image that no measurement reads soon (the
// full-size copy of HD mode): the same bytes, stored past the caches where a
// row is 16-byte aligned, so that they do not push out what the measurements read.
struct StreamOps : VectorOps {
  static void YuvRow(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* out, int32_t width,
                     const YuvToRgbTables& t) {
    if ((reinterpret_cast<uintptr_t>(out) & 15) == 0) YuvRowAs<true>(y, cb, cr, out, width, t);
    else YuvRowAs<false>(y, cb, cr, out, width, t);
  }
};

void Planar420ToRgbStreamed(const Planar420Args& a, int32_t first, int32_t end, uint8_t* scratch, int32_t stride,
                            const YuvToRgbTables& tables) {
  forms::Planar420ToRgb<StreamOps>(a, first, end, scratch, stride, tables);
  // The band's stores are visible before the round says it is done.
  _mm_sfence();
}

}  // namespace
}  // namespace ivtc

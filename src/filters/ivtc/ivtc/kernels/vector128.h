// The 16-byte members of the SSE2 and AVX levels; included only by their files,
// each compiling it with its own instruction-set flags (AVX: the same
// operations in VEX encoding). Four pixels a step, the rest of a row by the
// plain rule. The steps of the conversions, the chroma up-sampling and the comb
// test are written for registers of any width: the AVX2 level's 32-byte ones
// take them too, and end their rows with these members.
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

// The 16-byte registers as the steps below use them, beside V128's own
// operations; the AVX2 file gives the same for its 32-byte registers.
struct Lanes128 : V128 {
  static constexpr int32_t kPixels = 4;          // RGB32 pixels a register
  static constexpr int32_t kEveryByte = 0xFFFF;  // MoveMask8 of a register of set bytes
  static R Set32(int32_t v) { return _mm_set1_epi32(v); }
  static R AndNot(R a, R b) { return _mm_andnot_si128(a, b); }  // b where a is 0
  static R EqU32(R a, R b) { return _mm_cmpeq_epi32(a, b); }
  static R AddSat16(R a, R b) { return _mm_adds_epi16(a, b); }
  static R UnpackLo8(R a, R b) { return _mm_unpacklo_epi8(a, b); }
  static R UnpackHi8(R a, R b) { return _mm_unpackhi_epi8(a, b); }
  static R UnpackLo16(R a, R b) { return _mm_unpacklo_epi16(a, b); }
  static R UnpackHi16(R a, R b) { return _mm_unpackhi_epi16(a, b); }
  static R PackUs16(R a, R b) { return _mm_packus_epi16(a, b); }
  static R PackS16(R a, R b) { return _mm_packs_epi16(a, b); }
  static R PackS32(R a, R b) { return _mm_packs_epi32(a, b); }
  static int32_t MoveMask8(R a) { return _mm_movemask_epi8(a); }
  // Register k (0 or 1) of a step of 2 kBytes bytes of packed pairs.
  static R LoadPiece(const uint8_t* p, int k) { return Load(p + 16 * k); }
  // The map bytes of four registers of pixels as the packs leave them: in order.
  static R InOrder(R packed) { return packed; }
  // The four registers of RGB32 that Pixels makes, in order.
  template <bool Stream>
  static void StorePixels(uint8_t* d, const R (&out)[4]) {
    for (int k = 0; k < 4; ++k) {
      if constexpr (Stream) _mm_stream_si128(reinterpret_cast<__m128i*>(d + 16 * k), out[k]);
      else Store(d + 16 * k, out[k]);
    }
  }
};

// The low eight bytes of 16-byte registers, for the last steps of the chroma
// rows (the upper bytes are 0 on the way and not stored).
struct Lanes64 : Lanes128 {
  static constexpr int32_t kBytes = 8;
  static R Load(const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
  static void Store(uint8_t* p, R v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v); }
};

// --- The steps of the rows, for registers W of any width. Each takes whole
// steps from its first index on and returns the first one it leaves.

// a k + floor((b k + offset) / 250) - sub per 16-bit lane, k = x - base: each
// table of the conversion is the integer part of its slope times k plus the
// floor of the rest over 250, which the offset keeps between 0 and 37761 so
// that the division is exact as a multiply by 33555 / 2^23.
template <class W, class R = typename W::R>
inline R TableTerm(R x, R base, R a, R b, R offset, R sub) {
  const R k = W::Sub(x, base);
  const R rest = W::Add(W::Mul(k, b), offset);
  const R fraction = W::template Shr<7>(W::MulHiU(rest, W::Set(static_cast<int16_t>(33555))));
  return W::Sub(W::Add(W::Mul(k, a), fraction), sub);
}

// The slopes of the conversion's lines, for its multiplies. Their values are
// hidden from the compiler, which would otherwise spell each multiply by a
// constant as shifts and adds that cost several times the one instruction.
template <class W>
struct Slopes {
  using R = typename W::R;
  static R Opaque(int16_t v) {
    R r = W::Set(v);
    __asm__("" : "+x"(r));
    return r;
  }
  const R lumaA = Opaque(74), lumaB = Opaque(124);
  const R blueA = Opaque(129), blueB = Opaque(38);
  const R redA = Opaque(102), redB = Opaque(36);
  const R cbGreenA = Opaque(-25), cbGreenB = Opaque(-6);
  const R crGreenA = Opaque(-52), crGreenB = Opaque(-8);
};

// Sixteen pixels a 16-byte part of the registers, from their luma (16-bit
// lanes, pixels 0-7 of the part in yLo and 8-15 in yHi) and their eight
// pairs' Cb and Cr (16-bit lanes), stored as RGB32. Each chroma term is made
// once a pair and then widened to both of its pixels. The sums clamp at 16
// bits as the plain ones clamp at 255 after the shift: only luma plus blue can
// pass 32767, and then both give 255; the two green terms are small enough to
// add first.
template <class W, bool Stream, class R = typename W::R>
inline void Pixels(R yLo, R yHi, R cb, R cr, uint8_t* d, const Slopes<W>& s) {
  const R zero = W::Zero(), chromaBase = W::Set(128);
  const auto lumaOf = [&](R y) { return TableTerm<W>(y, W::Set(16), s.lumaA, s.lumaB, W::Set(8125), zero); };
  const R lumaLo = lumaOf(yLo), lumaHi = lumaOf(yHi);
  const R blue = TableTerm<W>(cb, chromaBase, s.blueA, s.blueB, W::Set(4875), W::Set(19));
  const R red = TableTerm<W>(cr, chromaBase, s.redA, s.redB, W::Set(4625), W::Set(18));
  const R green = W::Add(TableTerm<W>(cb, chromaBase, s.cbGreenA, s.cbGreenB, W::Set(875), W::Set(3)),
                         TableTerm<W>(cr, chromaBase, s.crGreenA, s.crGreenB, W::Set(1125), W::Set(4)));
  const auto channel = [&](R term) {
    const R lo = W::template Sar<6>(W::AddSat16(lumaLo, W::UnpackLo16(term, term)));
    const R hi = W::template Sar<6>(W::AddSat16(lumaHi, W::UnpackHi16(term, term)));
    return W::PackUs16(lo, hi);
  };
  const R b = channel(blue), g = channel(green), r = channel(red);
  const R bgLo = W::UnpackLo8(b, g), bgHi = W::UnpackHi8(b, g);
  const R r0Lo = W::UnpackLo8(r, zero), r0Hi = W::UnpackHi8(r, zero);
  const R out[4] = {W::UnpackLo16(bgLo, r0Lo), W::UnpackHi16(bgLo, r0Lo), W::UnpackLo16(bgHi, r0Hi),
                    W::UnpackHi16(bgHi, r0Hi)};
  W::template StorePixels<Stream>(d, out);
}

// Packed pairs, kBytes / 2 a step; the luma of a pair is at bytes L and L + 2,
// its Cb at 1 - L and its Cr at 3 - L.
template <class W, int L>
inline int32_t PackedSteps(const uint8_t* s, uint8_t* d, int32_t j, int32_t pairs) {
  using R = typename W::R;
  const R low = W::Set(0x00FF), lowWord = W::Set32(0x0000FFFF);
  const Slopes<W> slopes;
  const auto luma = [&](R v) { return L == 0 ? W::And(v, low) : W::template Shr<8>(v); };
  const auto chroma = [&](R v) { return L == 0 ? W::template Shr<8>(v) : W::And(v, low); };
  for (; j + W::kBytes / 2 <= pairs; j += W::kBytes / 2) {
    const R src0 = W::LoadPiece(s + 4 * j, 0), src1 = W::LoadPiece(s + 4 * j, 1);
    const R c0 = chroma(src0), c1 = chroma(src1);
    const R cb = W::PackS32(W::And(c0, lowWord), W::And(c1, lowWord));
    const R cr = W::PackS32(W::template Shr32<16>(c0), W::template Shr32<16>(c1));
    Pixels<W, false>(luma(src0), luma(src1), cb, cr, d + 8 * j, slopes);
  }
  return j;
}

// Pairs of the 4:2:0 conversion whose two luma samples are both in the row
// (the first `whole` pairs), kBytes / 2 a step.
template <class W, bool Stream>
inline int32_t YuvSteps(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* out, int32_t j,
                        int32_t whole) {
  using R = typename W::R;
  const Slopes<W> slopes;
  for (; j + W::kBytes / 2 <= whole; j += W::kBytes / 2) {
    const R luma = W::Load(y + 2 * j);
    Pixels<W, Stream>(W::UnpackLo8(luma, W::Zero()), W::UnpackHi8(luma, W::Zero()), W::LoadWidened(cb + j),
                      W::LoadWidened(cr + j), out + 8 * j, slopes);
  }
  return j;
}

template <class W>
inline int32_t ChromaFlagSteps(const uint8_t* up, const uint8_t* c, const uint8_t* down, uint8_t* f, int32_t x,
                               int32_t n) {
  using R = typename W::R;
  const R step = W::Set8(kChromaCombThreshold - 1), zero = W::Zero();
  // All ones where a - b falls short of the threshold.
  const auto shortOf = [&](R a, R b) { return W::EqU8(W::SubSatU8(W::SubSatU8(a, b), step), zero); };
  for (; x + W::kBytes <= n; x += W::kBytes) {
    const R vu = W::Load(up + x), vc = W::Load(c + x), vd = W::Load(down + x);
    const R notAbove = W::Or(shortOf(vc, vu), shortOf(vc, vd));
    const R notBelow = W::Or(shortOf(vu, vc), shortOf(vd, vc));
    W::Store(f + x, W::AndNot(W::And(notAbove, notBelow), W::Set8(1)));
  }
  return x;
}

// (w0 p + w1 q + round) >> Shift on the bytes of p and q, in two halves of 16-bit lanes.
template <class W, int Shift, class R = typename W::R>
inline R Weigh(R p, R q, R w0, R w1, R round) {
  const auto half = [&](R ph, R qh) {
    return W::template Shr<Shift>(W::Add(W::Add(W::Mul(ph, w0), W::Mul(qh, w1)), round));
  };
  return W::PackUs16(half(W::UnpackLo8(p, W::Zero()), W::UnpackLo8(q, W::Zero())),
                     half(W::UnpackHi8(p, W::Zero()), W::UnpackHi8(q, W::Zero())));
}

// The samples of a source with two rows (s.b set).
template <class W>
inline int32_t ChromaSteps(const forms::ChromaSource& s, uint8_t* out, int32_t x, int32_t n) {
  using R = typename W::R;
  const R wa = W::Set(static_cast<int16_t>(s.wa)), wb = W::Set(static_cast<int16_t>(s.wb));
  const R wc = W::Set(static_cast<int16_t>(s.wc)), wd = W::Set(static_cast<int16_t>(s.wd));
  for (; x + W::kBytes <= n; x += W::kBytes) {
    const auto field = [&] { return Weigh<W, 3>(W::Load(s.a + x), W::Load(s.b + x), wa, wb, W::Set(4)); };
    if (s.flagA == nullptr) {
      W::Store(out + x, field());
      continue;
    }
    // Only the form the flags ask for where all samples of the step ask for the same one.
    const R neither = W::EqU8(W::Or(W::Load(s.flagA + x), W::Load(s.flagB + x)), W::Zero());
    const int32_t frameForm = W::MoveMask8(neither);
    if (frameForm == 0) {
      W::Store(out + x, field());
      continue;
    }
    const R frame = Weigh<W, 2>(W::Load(s.c + x), W::Load(s.d + x), wc, wd, W::Set(2));
    W::Store(out + x, frameForm == W::kEveryByte ? frame : W::Select(neither, frame, field()));
  }
  return x;
}

// All ones in each pixel that the comb test leaves clean; the absolute
// differences from u and d on the way.
template <class W, class R = typename W::R>
inline R Clean(R vx, R vu, R vd, R threshold, R& up, R& down) {
  const auto absDiff = [](R a, R b) { return W::template Sub<uint8_t>(W::MaxU8(a, b), W::MinU8(a, b)); };
  // All ones where a <= b (unsigned).
  const auto notAbove = [](R a, R b) { return W::EqU8(W::SubSatU8(a, b), W::Zero()); };
  up = absDiff(vx, vu);
  down = absDiff(vx, vd);
  const R sameSide = W::EqU8(notAbove(vu, vx), notAbove(vd, vx));
  const R close = W::Or(notAbove(up, threshold), notAbove(down, threshold));
  const R combed = W::And(W::AndNot(close, sameSide), W::Set32(0x00FFFFFF));
  return W::EqU32(combed, W::Zero());
}
// Map bytes (1 combed) of the pixels of four clean masks.
template <class W, class R = typename W::R>
inline R Marks(R c0, R c1, R c2, R c3) {
  return W::AndNot(W::InOrder(W::PackS16(W::PackS32(c0, c1), W::PackS32(c2, c3))), W::Set8(1));
}
// The clean mask of the register of pixels from p; with diff rows given,
// also the differences of x from u and from d.
template <class W, bool Differences, class R = typename W::R>
inline R CombBlock(const uint8_t* x, const uint8_t* u, const uint8_t* d, uint8_t* diffUp, uint8_t* diffDown,
                   int32_t p, R threshold) {
  R up, down;
  const R clean = Clean<W>(W::Load(x + 4 * p), W::Load(u + 4 * p), W::Load(d + 4 * p), threshold, up, down);
  if constexpr (Differences) {
    W::Store(diffUp + 4 * p, W::And(up, W::Set32(0x00FCFCFC)));
    W::Store(diffDown + 4 * p, W::And(down, W::Set32(0x00FCFCFC)));
  }
  return clean;
}
// Four registers of pixels a step.
template <class W, bool Differences>
inline int32_t CombSteps(const uint8_t* x, const uint8_t* u, const uint8_t* d, uint8_t* map, uint8_t* diffUp,
                         uint8_t* diffDown, int32_t p, int32_t w, uint8_t t) {
  using R = typename W::R;
  const R threshold = W::Set8(t);
  constexpr int32_t k = W::kPixels;
  const auto block = [&](int32_t q) { return CombBlock<W, Differences>(x, u, d, diffUp, diffDown, q, threshold); };
  for (; p + 4 * k <= w; p += 4 * k) {
    const R c0 = block(p), c1 = block(p + k), c2 = block(p + 2 * k), c3 = block(p + 3 * k);
    W::Store(map + p, Marks<W>(c0, c1, c2, c3));
  }
  return p;
}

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


// The 16-byte members' rows; each From form goes on from a first index that
// a wider level's steps reached.
struct VectorOps : forms::PixelRows<Pixels4> {
  template <int L>
  static void Row(const uint8_t* s, uint8_t* d, int32_t pairs, const YuvToRgbTables& t) {
    RowFrom<L>(s, d, 0, pairs, t);
  }
  template <int L>
  static void RowFrom(const uint8_t* s, uint8_t* d, int32_t j, int32_t pairs, const YuvToRgbTables& t) {
    for (j = PackedSteps<Lanes128, L>(s, d, j, pairs); j < pairs; ++j) forms::PackedPair<L>(s + 4 * j, d + 8 * j, t);
  }

  static void YuvRow(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* out, int32_t width,
                     const YuvToRgbTables& t) {
    YuvRowFrom<false>(y, cb, cr, out, 0, width, t);
  }
  template <bool Stream>
  static void YuvRowFrom(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* out, int32_t j,
                         int32_t width, const YuvToRgbTables& t) {
    for (j = YuvSteps<Lanes128, Stream>(y, cb, cr, out, j, width / 2); j < (width + 1) / 2; ++j) {
      uint8_t pair[4];
      forms::YuyvPair(y, cb, cr, width, j, pair);
      forms::PackedPair<0>(pair, out + 8 * j, t);
    }
  }

  static void ChromaFlags(const uint8_t* up, const uint8_t* c, const uint8_t* down, uint8_t* f, int32_t n) {
    ChromaFlagsFrom(up, c, down, f, 0, n);
  }
  static void ChromaFlagsFrom(const uint8_t* up, const uint8_t* c, const uint8_t* down, uint8_t* f, int32_t x,
                              int32_t n) {
    x = ChromaFlagSteps<Lanes64>(up, c, down, f, ChromaFlagSteps<Lanes128>(up, c, down, f, x, n), n);
    for (; x < n; ++x) f[x] = forms::ChromaCombed(up[x], c[x], down[x]);
  }

  static void Chroma(const forms::ChromaSource& s, uint8_t* out, int32_t n) {
    if (s.b == nullptr) {
      std::memcpy(out, s.a, static_cast<size_t>(n));
      return;
    }
    ChromaFrom(s, out, 0, n);
  }
  static void ChromaFrom(const forms::ChromaSource& s, uint8_t* out, int32_t x, int32_t n) {
    for (x = ChromaSteps<Lanes64>(s, out, ChromaSteps<Lanes128>(s, out, x, n), n); x < n; ++x) out[x] = s.At(x);
  }

  // Sixteen pixels a step, then four, then the plain rule. With diff rows
  // given, also the differences of x from u and from d.
  template <bool Differences>
  static void CombRowFrom(const uint8_t* x, const uint8_t* u, const uint8_t* d, uint8_t* map, uint8_t* diffUp,
                          uint8_t* diffDown, int32_t p, int32_t w, uint8_t t) {
    p = CombSteps<Lanes128, Differences>(x, u, d, map, diffUp, diffDown, p, w, t);
    const __m128i threshold = _mm_set1_epi8(static_cast<char>(t));
    for (; p + 4 <= w; p += 4) {
      const __m128i c = CombBlock<Lanes128, Differences>(x, u, d, diffUp, diffDown, p, threshold);
      Store4(map + p, Marks<Lanes128>(c, c, c, c));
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
    CombRowFrom<false>(x, u, d, map, nullptr, nullptr, 0, w, t);
  }
  static void CombBetween(const uint8_t* x, const uint8_t* u, const uint8_t* d, uint8_t* map, uint8_t* diffUp,
                          uint8_t* diffDown, int32_t w, uint8_t t) {
    CombRowFrom<true>(x, u, d, map, diffUp, diffDown, 0, w, t);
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
    if ((reinterpret_cast<uintptr_t>(out) & 15) == 0) YuvRowFrom<true>(y, cb, cr, out, 0, width, t);
    else YuvRowFrom<false>(y, cb, cr, out, 0, width, t);
  }
};

inline void Planar420ToRgbStreamed(const Planar420Args& a, int32_t first, int32_t end, uint8_t* scratch,
                                   int32_t stride, const YuvToRgbTables& tables) {
  forms::Planar420ToRgb<StreamOps>(a, first, end, scratch, stride, tables);
  // The band's stores are visible before the round says it is done.
  _mm_sfence();
}

}  // namespace
}  // namespace ivtc

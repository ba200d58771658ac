// The SIMD row walks shared by every level: a level supplies its vector of
// 16-bit lanes (V::kSamples of them) and its operations, and gets the kernels.
// Holds no instruction-set code itself.
//
// Each table entry is worked out as v * q + ((mulhi(256 v, f) + r) >> 8):
// the bias is a multiple of 256, so the low byte of v * f never carries and
// the high 16 bits of 256 v * f hold all that counts. All sums wrap in 16
// bits; BuildConversion made sure that the true sums fit, so the wrapped ones
// are the true ones.
#pragma once

#include <cstdint>

#include "filters/colour/colorspaceconvert/kernels/kernels.h"

namespace csc::forms {
// Each kernel file compiles these with its own instruction set: internal
// linkage keeps the linker from handing one file's copy to another.
namespace {

template <class V>
struct Term {
  typename V::R q, f, r;
};

template <class V>
Term<V> Broadcast(const ExactTerm& t) {
  return {V::Set(t.q), V::Set(static_cast<int16_t>(t.f)), V::Set(static_cast<int16_t>(t.r))};
}

// Table a in the even lanes, table b in the odd ones.
template <class V>
Term<V> Alternate(const ExactTerm& a, const ExactTerm& b) {
  return {V::SetPair(a.q, b.q), V::SetPair(static_cast<int16_t>(a.f), static_cast<int16_t>(b.f)),
          V::SetPair(static_cast<int16_t>(a.r), static_cast<int16_t>(b.r))};
}

// An input code and the same times 256, which every table of it multiplies.
template <class V>
struct In {
  typename V::R v, v256;
  explicit In(typename V::R code) : v(code), v256(V::template Shl<8>(code)) {}
  In(typename V::R code, typename V::R times256) : v(code), v256(times256) {}
};

// The two bytes of 16-bit lanes as input codes: the low one and the high one.
template <class V>
inline In<V> LowBytes(typename V::R w) {
  return In<V>(V::And(w, V::Set(0xFF)), V::template Shl<8>(w));
}
template <class V>
inline In<V> HighBytes(typename V::R w) {
  return In<V>(V::template Shr<8>(w), V::And(w, V::Set(static_cast<int16_t>(0xFF00))));
}

template <class V>
inline typename V::R Entry(const In<V>& in, const Term<V>& t) {
  const typename V::R fraction = V::template Shr<8>(V::Add(V::MulHiU(in.v256, t.f), t.r));
  return V::Add(V::Mul(in.v, t.q), fraction);
}

// What a conversion's tables leave out, known when the kernels are chosen:
// Y from Y without fraction (the same range on both sides: 64 v), and the
// cross tables all zero (the same matrix: Y from Cb and Cr, Cb from Cr, Cr from Cb).
template <bool WholeLuma, bool NoCross>
struct Shape {
  static constexpr bool kWholeLuma = WholeLuma, kNoCross = NoCross;
};

// One output component: its tables, offset and limits.
template <class V, class S>
struct Output {
  Term<V> from[3];
  typename V::R offset, lo, hi;

  typename V::R Finish(typename V::R sum) const {
    return V::Min(V::Max(V::template Sar<6>(V::Add(sum, offset)), lo), hi);
  }
  // Luma from all three inputs.
  typename V::R Luma(const In<V>& y, const In<V>& cb, const In<V>& cr) const {
    const typename V::R own = S::kWholeLuma ? V::Mul(y.v, from[0].q) : Entry<V>(y, from[0]);
    if constexpr (S::kNoCross) return Finish(own);
    return Finish(V::Add(V::Add(own, Entry<V>(cb, from[1])), Entry<V>(cr, from[2])));
  }
  // Cb (Direct 1) or Cr (Direct 2) from Cb and Cr: the luma table of chroma is zero.
  template <int Direct>
  typename V::R Chroma(const In<V>& cb, const In<V>& cr) const {
    if constexpr (S::kNoCross) return Finish(Direct == 1 ? Entry<V>(cb, from[1]) : Entry<V>(cr, from[2]));
    return Finish(V::Add(Entry<V>(cb, from[1]), Entry<V>(cr, from[2])));
  }
  // Both chroma tables in every lane (packed rows: Cb and Cr lanes alternate).
  typename V::R BothChroma(const In<V>& cb, const In<V>& cr) const {
    return Finish(V::Add(Entry<V>(cb, from[1]), Entry<V>(cr, from[2])));
  }
};

template <class V, class S>
Output<V, S> OutputOf(const Conversion& c, int x) {
  const colour::FixedPointConversion& t = c.fixed;
  return {{Broadcast<V>(c.exact[x][0]), Broadcast<V>(c.exact[x][1]), Broadcast<V>(c.exact[x][2])},
          V::Set(t.o[x]), V::Set(t.lo[x]), V::Set(t.hi[x])};
}

// Cb in the even lanes, Cr in the odd ones, as packed rows hold them.
template <class V, class S>
Output<V, S> PackedChromaOf(const Conversion& c) {
  const colour::FixedPointConversion& t = c.fixed;
  return {{Alternate<V>(c.exact[1][0], c.exact[2][0]), Alternate<V>(c.exact[1][1], c.exact[2][1]),
           Alternate<V>(c.exact[1][2], c.exact[2][2])},
          V::SetPair(t.o[1], t.o[2]), V::SetPair(t.lo[1], t.lo[2]), V::SetPair(t.hi[1], t.hi[2])};
}

template <class V>
inline typename V::R Mean(typename V::R a, typename V::R b) {
  return V::template Shr<1>(V::Add(a, b));
}

// The lanes of a from lane 1 on, then `next`'s first lane; or, for a row's
// last block, a's last lane again (the last column takes its own chroma).
template <class V, int Lanes = 1>
inline typename V::R Successors(typename V::R a, typename V::R next) {
  return V::template ShiftIn<2 * Lanes>(a, next);
}
template <class V, int Lanes = 1>
inline typename V::R SuccessorsAtEnd(typename V::R a) {
  return V::template ShiftIn<2 * Lanes>(a, V::template TailFirst<2 * Lanes>(a));
}

template <class V, class S>
void Rows444(const PlanarRows& p, int32_t width, int32_t count, const Conversion& c) {
  const Output<V, S> oy = OutputOf<V, S>(c, 0), ob = OutputOf<V, S>(c, 1), orr = OutputOf<V, S>(c, 2);
  for (int32_t r = 0; r < count; ++r) {
    const PlanarRows row = RowsAt(p, r);
    int32_t x = 0;
    for (; x + V::kSamples <= width; x += V::kSamples) {
      const auto y = V::LoadWidened(row.src[0] + x), cb = V::LoadWidened(row.src[1] + x), cr = V::LoadWidened(row.src[2] + x);
      V::StoreNarrowed(row.dst[0] + x, oy.Luma(In<V>(y), In<V>(cb), In<V>(cr)));
      V::StoreNarrowed(row.dst[1] + x, ob.template Chroma<1>(In<V>(cb), In<V>(cr)));
      V::StoreNarrowed(row.dst[2] + x, orr.template Chroma<2>(In<V>(cb), In<V>(cr)));
    }
    if (x < width) PlainKernels().planar444(RowsAt(p, r, x, x), width - x, 1, c);
  }
}

template <class V, class S>
void Rows422(const PlanarRows& p, int32_t width, int32_t count, const Conversion& c) {
  const Output<V, S> oy = OutputOf<V, S>(c, 0), ob = OutputOf<V, S>(c, 1), orr = OutputOf<V, S>(c, 2);

  const int32_t pairs = (width + 1) >> 1;
  for (int32_t r = 0; r < count; ++r) {
    const PlanarRows row = RowsAt(p, r);
    int32_t k = 0;
    // A row of odd width ends on a lone luma sample, past the last whole pair: the plain member's.
    for (; k + V::kSamples <= (width >> 1); k += V::kSamples) {
      const auto yw = V::Load(row.src[0] + 2 * k);
      const auto cb = V::LoadWidened(row.src[1] + k), cr = V::LoadWidened(row.src[2] + k);
      // The next pair's chroma; the row's last pair takes its own.
      const bool inner = k + V::kSamples < pairs;
      const auto cbNext = Mean<V>(cb, inner ? V::LoadWidened(row.src[1] + k + 1) : SuccessorsAtEnd<V>(cb));
      const auto crNext = Mean<V>(cr, inner ? V::LoadWidened(row.src[2] + k + 1) : SuccessorsAtEnd<V>(cr));
      const auto y0 = oy.Luma(LowBytes<V>(yw), In<V>(cb), In<V>(cr));
      const auto y1 = oy.Luma(HighBytes<V>(yw), In<V>(cbNext), In<V>(crNext));
      V::Store(row.dst[0] + 2 * k, V::Or(y0, V::template Shl<8>(y1)));
      V::StoreNarrowed(row.dst[1] + k, ob.template Chroma<1>(In<V>(cb), In<V>(cr)));
      V::StoreNarrowed(row.dst[2] + k, orr.template Chroma<2>(In<V>(cb), In<V>(cr)));
    }
    if (k < pairs) PlainKernels().planar422(RowsAt(p, r, 2 * k, k), width - 2 * k, 1, c);
  }
}

// Packed rows in 16-bit lanes: a lane is one luma byte and one chroma byte,
// the chroma alternating Cb, Cr pair by pair.
template <class V, class S, bool LumaFirst>
void RowsPacked(const PlanarRows& p, int32_t width, int32_t count, const Conversion& c) {
  const Output<V, S> oy = OutputOf<V, S>(c, 0), oc = PackedChromaOf<V, S>(c);
  const auto low = V::Set(0xFF), first = V::SetPair(-1, 0), second = V::SetPair(0, -1);
  const int32_t pairs = (width + 1) >> 1;
  constexpr int32_t kPairs = V::kSamples / 2;
  const RowsFn plain = LumaFirst ? PlainKernels().yuyv : PlainKernels().uyvy;
  for (int32_t r = 0; r < count; ++r) {
    const uint8_t* s = p.src[0] + r * p.srcPitch[0];
    uint8_t* d = p.dst[0] + r * p.dstPitch[0];
    int32_t k = 0;
    for (; k + kPairs <= pairs; k += kPairs) {
      const auto w = V::Load(s + 4 * k);
      const auto chroma = LumaFirst ? V::template Shr<8>(w) : V::And(w, low);
      // The next pair's chroma; the row's last pair takes its own.
      typename V::R chromaNext;
      if (k + kPairs < pairs) {
        const auto next = V::Load(s + 4 * k + 4);
        chromaNext = LumaFirst ? V::template Shr<8>(next) : V::And(next, low);
      } else {
        chromaNext = SuccessorsAtEnd<V, 2>(chroma);
      }
      const auto mean = Mean<V>(chroma, chromaNext);
      // Per pair: the first luma sample takes the pair's chroma, the second the means.
      const auto cb = V::Or(V::And(chroma, first), V::template Shl32<16>(mean));
      const auto cr = V::Or(V::template Shr32<16>(chroma), V::And(mean, second));
      const auto yOut = oy.Luma(LumaFirst ? LowBytes<V>(w) : HighBytes<V>(w), In<V>(cb), In<V>(cr));
      const auto cbBoth = V::Or(V::And(chroma, first), V::template Shl32<16>(chroma));
      const auto crBoth = V::Or(V::template Shr32<16>(chroma), V::And(chroma, second));
      const auto cOut = oc.BothChroma(In<V>(cbBoth), In<V>(crBoth));
      V::Store(d + 4 * k, LumaFirst ? V::Or(yOut, V::template Shl<8>(cOut)) : V::Or(cOut, V::template Shl<8>(yOut)));
    }
    if (k < pairs) {
      const PlanarRows rest{{s + 4 * k, nullptr, nullptr}, {0, 0, 0}, {d + 4 * k, nullptr, nullptr}, {0, 0, 0}};
      plain(rest, width - 2 * k, 1, c);
    }
  }
}

template <class V>
inline typename V::R Blend(const uint8_t* nearRow, const uint8_t* farRow, typename V::R two) {
  const auto n = V::LoadWidened(nearRow);
  return V::template Shr<2>(V::Add(V::Add(V::Add(n, V::Add(n, n)), V::LoadWidened(farRow)), two));
}

template <class V, class S>
void LumaRow420(const uint8_t* y, const uint8_t* nearCb, const uint8_t* farCb, const uint8_t* nearCr,
                const uint8_t* farCr, uint8_t* dst, int32_t width, const Conversion& c) {
  const Output<V, S> oy = OutputOf<V, S>(c, 0);
  const auto two = V::Set(2);
  const int32_t columns = (width + 1) >> 1;
  const auto block = [&](int32_t i, typename V::R cb, typename V::R cr, typename V::R cbNext, typename V::R crNext) {
    const auto yw = V::Load(y + 2 * i);
    const auto y0 = oy.Luma(LowBytes<V>(yw), In<V>(cb), In<V>(cr));
    const auto y1 = oy.Luma(HighBytes<V>(yw), In<V>(Mean<V>(cb, cbNext)), In<V>(Mean<V>(cr, crNext)));
    V::Store(dst + 2 * i, V::Or(y0, V::template Shl<8>(y1)));
  };
  int32_t i = 0;
  if (V::kSamples <= (width >> 1)) {
    auto cb = Blend<V>(nearCb, farCb, two), cr = Blend<V>(nearCr, farCr, two);
    // Each block's chroma is blended once: the next block's first column
    // completes this one. A row of odd width ends on a lone luma sample, past
    // the last whole column pair: the plain member's.
    for (; i + V::kSamples <= (width >> 1); i += V::kSamples) {
      const int32_t n = i + V::kSamples;
      if (n + V::kSamples <= columns) {
        const auto cbAhead = Blend<V>(nearCb + n, farCb + n, two), crAhead = Blend<V>(nearCr + n, farCr + n, two);
        block(i, cb, cr, Successors<V>(cb, cbAhead), Successors<V>(cr, crAhead));
        cb = cbAhead;
        cr = crAhead;
      } else if (n < columns) {
        // Too few columns ahead for a block: the next column read where it stands.
        block(i, cb, cr, Blend<V>(nearCb + i + 1, farCb + i + 1, two), Blend<V>(nearCr + i + 1, farCr + i + 1, two));
      } else {
        block(i, cb, cr, SuccessorsAtEnd<V>(cb), SuccessorsAtEnd<V>(cr));
      }
    }
  }
  if (i < columns)
    PlainKernels().luma420(y + 2 * i, nearCb + i, farCb + i, nearCr + i, farCr + i, dst + 2 * i, width - 2 * i, c);
}

template <class V, class S>
void ChromaRow420(const uint8_t* y0, const uint8_t* y1, const uint8_t* cb, const uint8_t* cr, uint8_t* dstCb,
                  uint8_t* dstCr, int32_t columns, const Conversion& c) {
  const Output<V, S> ob = OutputOf<V, S>(c, 1), orr = OutputOf<V, S>(c, 2);
  int32_t i = 0;
  for (; i + V::kSamples <= columns; i += V::kSamples) {
    const auto b = V::LoadWidened(cb + i), r = V::LoadWidened(cr + i);
    V::StoreNarrowed(dstCb + i, ob.template Chroma<1>(In<V>(b), In<V>(r)));
    V::StoreNarrowed(dstCr + i, orr.template Chroma<2>(In<V>(b), In<V>(r)));
  }
  if (i < columns)
    PlainKernels().chroma420(y0 + 2 * i, y1 + 2 * i, cb + i, cr + i, dstCb + i, dstCr + i, columns - i, c);
}

template <class V, class S>
constexpr RowKernels KernelsOf() {
  return {&RowsPacked<V, S, true>, &RowsPacked<V, S, false>, &Rows444<V, S>, &Rows422<V, S>, &LumaRow420<V, S>,
          &ChromaRow420<V, S>};
}

// By Conversion::shape.
template <class V>
constexpr RowKernels kKernels[4] = {KernelsOf<V, Shape<false, false>>(), KernelsOf<V, Shape<true, false>>(),
                                    KernelsOf<V, Shape<false, true>>(), KernelsOf<V, Shape<true, true>>()};

}  // namespace
}  // namespace csc::forms

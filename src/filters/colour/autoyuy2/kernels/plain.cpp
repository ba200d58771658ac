// The plain kernels, the definition of every mode's result: the weighted sums
// come from the chroma weight tables instead of multiplications.
#include <cstdlib>

#include "filters/colour/autoyuy2/kernels/walks.h"

namespace ay2 {
namespace {

using walks::Blend;
using walks::Dst;
using walks::Get;
using walks::Put;
using walks::RowPair;
using walks::Src;

// The 3v, 5v and 7v tables for samples of type T.
template <class T>
struct Weights {
  using W = std::conditional_t<sizeof(T) == 1, uint16_t, uint32_t>;
  static constexpr uint32_t kEntries = sizeof(T) == 1 ? kWeightEntries8 : kWeightEntriesDeep;
  const W* three;
  const W* five;
  const W* seven;

  explicit Weights(const Work& w) {
    if constexpr (sizeof(T) == 1) three = w.weights8;
    else three = w.weightsDeep;
    five = three + kEntries;
    seven = five + kEntries;
  }
  template <Blend K>
  uint32_t Of(uint32_t a, uint32_t b) const {
    if constexpr (K == Blend::k31) return (three[a] + b + 2) >> 2;
    else if constexpr (K == Blend::k53) return (five[a] + three[b] + 4) >> 3;
    else return (seven[a] + b + 4) >> 3;
  }
  uint32_t Of(Blend k, uint32_t a, uint32_t b) const {
    switch (k) {
      case Blend::k31: return Of<Blend::k31>(a, b);
      case Blend::k53: return Of<Blend::k53>(a, b);
      default: return Of<Blend::k71>(a, b);
    }
  }
};

struct PlainOps {
  template <class T, Blend K>
  static void Row(const uint8_t* a, const uint8_t* b, uint8_t* out, int32_t samples, const Work& w) {
    const Weights<T> t(w);
    for (int32_t x = 0; x < samples; ++x) Put<T>(out, x, t.template Of<K>(Get<T>(a, x), Get<T>(b, x)));
  }
  template <Blend K, bool Uyvy>
  static void Pack(const uint8_t* y, const uint8_t* cbA, const uint8_t* cbB, const uint8_t* crA, const uint8_t* crB,
                   uint8_t* out, int32_t width, const Work& w) {
    const Weights<uint8_t> t(w);
    for (int32_t p = 0; 2 * p < width; ++p)
      walks::PackPair<Uyvy>(out + 4 * p, y[2 * p], walks::SecondLuma(y, p, width),
                            static_cast<uint8_t>(t.template Of<K>(cbA[p], cbB[p])),
                            static_cast<uint8_t>(t.template Of<K>(crA[p], crB[p])));
  }
};

// Automatic and test modes.
//
// The comb flag of source sample c(j)[x], 1 <= j <= K - 2: c(j) lies strictly
// below both neighbours of its column or strictly above both, by at least the
// threshold on each side. Flags come from source rows only, so a band finds
// the ones it needs whatever the cut.
template <class T>
void CombFlags(const Band& b, int plane, int32_t j, uint32_t threshold, uint8_t* flags) {
  const uint8_t* up = Src(b, plane, j - 1);
  const uint8_t* row = Src(b, plane, j);
  const uint8_t* down = Src(b, plane, j + 1);
  const int32_t width = b.chromaWidth;
  for (int32_t x = 0; x < width; ++x) {
    const int32_t c = static_cast<int32_t>(Get<T>(row, x));
    const int32_t du = static_cast<int32_t>(Get<T>(up, x)) - c;
    const int32_t dd = static_cast<int32_t>(Get<T>(down, x)) - c;
    // Noise makes a branch a guess: every test is evaluated.
    const bool below = (du > 0) & (dd > 0), above = (du < 0) & (dd < 0);
    const bool far = (static_cast<uint32_t>(std::abs(du)) >= threshold) &
                     (static_cast<uint32_t>(std::abs(dd)) >= threshold);
    flags[x] = (below | above) & far;
  }
}

// Walks a band in groups of four rows. The first and last group of the frame
// are interlaced rows as they are: row(i, -1, -1). Every other row takes the
// interlaced formula where one of the two source samples its progressive
// formula reads is combed: row(i, s, t) with the comb rows s and t holding
// those two source rows' flags. Three comb rows a plane serve a group:
// R1 = F(2g-1) and R2 = F(2g) on entry; F(2g+1) goes to R3 before row 4g+1,
// F(2g+2) to R1 once row 4g is done; then R3, R1, R2 become R1, R2, R3.
// flags(j, slot) computes F(j) into comb row `slot` of every plane written.
template <class FlagsFn, class RowFn>
void WalkCombGroups(const Band& b, FlagsFn&& flags, RowFn&& row) {
  const int32_t lastGroup = b.height / 4 - 1;
  int slot[3] = {0, 1, 2};
  bool primed = false;
  for (int32_t g = b.first / 4; g < b.end / 4; ++g) {
    const int32_t i = 4 * g;
    if (g == 0 || g == lastGroup) {
      for (int32_t r = 0; r < 4; ++r) row(i + r, -1, -1);
      continue;
    }
    if (!primed) {
      flags(2 * g - 1, slot[0]);
      flags(2 * g, slot[1]);
      primed = true;
    }
    row(i, slot[0], slot[1]);
    flags(2 * g + 1, slot[2]);
    row(i + 1, slot[1], slot[2]);
    row(i + 2, slot[1], slot[2]);
    flags(2 * g + 2, slot[0]);
    row(i + 3, slot[2], slot[0]);
    const int r1 = slot[0], r2 = slot[1], r3 = slot[2];
    slot[0] = r3;
    slot[1] = r1;
    slot[2] = r2;
  }
}

// Calls f with the blend as a compile-time constant.
template <class F>
void WithBlend(Blend k, F&& f) {
  switch (k) {
    case Blend::k31: f(std::integral_constant<Blend, Blend::k31>{}); break;
    case Blend::k53: f(std::integral_constant<Blend, Blend::k53>{}); break;
    case Blend::k71: f(std::integral_constant<Blend, Blend::k71>{}); break;
  }
}

// What output row i of one chroma plane reads in automatic or test mode: the
// rows of its progressive and of its interlaced formula, and the two comb rows
// that choose between them.
struct CombedRow {
  const uint8_t *pa, *pb, *ia, *ib;
  const uint8_t *fa, *fb;
  Blend interlaced;

  CombedRow(const Band& b, int plane, int32_t i, const uint8_t* combA, const uint8_t* combB)
      : fa(combA), fb(combB) {
    const int32_t rows = b.height / 2;
    const RowPair p = walks::ProgressivePair(i, rows), q = walks::InterlacedPair(i, rows);
    pa = Src(b, plane, p.a), pb = Src(b, plane, p.b);
    ia = Src(b, plane, q.a), ib = Src(b, plane, q.b);
    interlaced = q.blend;
  }
  // Sample x: the interlaced value (test mode: the mark) where combed, the
  // progressive one elsewhere. Taken by value, with the tables: the row's
  // pointers stay in registers while the output is written.
  template <class T, Blend K, bool Test>
  static uint32_t At(const CombedRow r, const Weights<T> t, int32_t x, uint32_t mark) {
    const uint32_t progressive = t.template Of<Blend::k31>(Get<T>(r.pa, x), Get<T>(r.pb, x));
    const uint32_t other = Test ? mark : t.template Of<K>(Get<T>(r.ia, x), Get<T>(r.ib, x));
    // Noise makes a branch a guess: both values are formed and one is kept.
    const uint32_t keep = 0u - static_cast<uint32_t>((r.fa[x] | r.fb[x]) != 0);
    return (other & keep) | (progressive & ~keep);
  }
};

template <class T, Blend K, bool Test>
void CombedRowOut(const CombedRow r, const Weights<T> t, uint32_t mark, uint8_t* out, int32_t width) {
  for (int32_t x = 0; x < width; ++x) Put<T>(out, x, CombedRow::At<T, K, Test>(r, t, x, mark));
}

template <bool Uyvy, Blend K, bool Test>
void CombedPackOut(const CombedRow cb, const CombedRow cr, const Weights<uint8_t> t, uint32_t mark,
                   const uint8_t* y, uint8_t* out, int32_t width) {
  for (int32_t p = 0; 2 * p < width; ++p)
    walks::PackPair<Uyvy>(out + 4 * p, y[2 * p], walks::SecondLuma(y, p, width),
                          static_cast<uint8_t>(CombedRow::At<uint8_t, K, Test>(cb, t, p, mark)),
                          static_cast<uint8_t>(CombedRow::At<uint8_t, K, Test>(cr, t, p, mark)));
}

// Threshold and mark at the samples' depth.
struct Scaled {
  uint32_t threshold, mark;
};
template <class T>
Scaled ScaledFor(const Work& w) {
  const int shift = sizeof(T) == 1 || w.bitDepth <= 8 ? 0 : w.bitDepth - 8;
  return {static_cast<uint32_t>(w.threshold) << shift, 239u << shift};
}

template <class T, bool Test>
void PlanarCombed(const Band& b, const Work& w, const CombRows& comb) {
  walks::CopyLuma(b, sizeof(T));
  const Weights<T> t(w);
  const Scaled s = ScaledFor<T>(w);
  for (int plane = 1; plane <= 2; ++plane) {
    uint8_t* const* rows = plane == 1 ? comb.cb : comb.cr;
    WalkCombGroups(
        b, [&](int32_t j, int slot) { CombFlags<T>(b, plane, j, s.threshold, rows[slot]); },
        [&](int32_t i, int a, int c) {
          uint8_t* out = Dst(b, plane, i);
          if (a < 0) {
            const RowPair q = walks::InterlacedPair(i, b.height / 2);
            walks::BlendRow<PlainOps, T>(q.blend, Src(b, plane, q.a), Src(b, plane, q.b), out, b.chromaWidth, w);
            return;
          }
          const CombedRow row(b, plane, i, rows[a], rows[c]);
          WithBlend(row.interlaced,
                    [&](auto k) { CombedRowOut<T, k.value, Test>(row, t, s.mark, out, b.chromaWidth); });
        });
  }
}

template <bool Uyvy, bool Test>
void PackedCombed(const Band& b, const Work& w, const CombRows& comb) {
  const Weights<uint8_t> t(w);
  const Scaled s = ScaledFor<uint8_t>(w);
  WalkCombGroups(
      b,
      [&](int32_t j, int slot) {
        CombFlags<uint8_t>(b, 1, j, s.threshold, comb.cb[slot]);
        CombFlags<uint8_t>(b, 2, j, s.threshold, comb.cr[slot]);
      },
      [&](int32_t i, int a, int c) {
        const uint8_t* y = Src(b, 0, i);
        uint8_t* out = Dst(b, 0, i);
        if (a < 0) {
          const RowPair q = walks::InterlacedPair(i, b.height / 2);
          walks::PackRow<PlainOps, Uyvy>(q.blend, y, Src(b, 1, q.a), Src(b, 1, q.b), Src(b, 2, q.a), Src(b, 2, q.b),
                                         out, b.width, w);
          return;
        }
        const CombedRow cb(b, 1, i, comb.cb[a], comb.cb[c]), cr(b, 2, i, comb.cr[a], comb.cr[c]);
        WithBlend(cb.interlaced,
                  [&](auto k) { CombedPackOut<Uyvy, k.value, Test>(cb, cr, t, s.mark, y, out, b.width); });
      });
}

template <bool Test>
BandKernel CombedKernel(Output output, bool deep) {
  switch (output) {
    case Output::Planar: return deep ? &PlanarCombed<uint16_t, Test> : &PlanarCombed<uint8_t, Test>;
    case Output::Yuyv: return deep ? nullptr : &PackedCombed<false, Test>;
    case Output::Uyvy: return deep ? nullptr : &PackedCombed<true, Test>;
  }
  return nullptr;
}

}  // namespace

BandKernel Kernel_plain(Output output, Mode mode, bool deep) {
  switch (mode) {
    case Mode::Automatic: return CombedKernel<false>(output, deep);
    case Mode::Test: return CombedKernel<true>(output, deep);
    default: return walks::LevelKernel<PlainOps, true>(output, mode, deep);
  }
}

}  // namespace ay2

// The plain kernels, the definition of every mode's result: the weighted sums
// come from the chroma weight tables instead of multiplications.
#include <cstdlib>

#include "frame/kernels/upsample420/walks.h"

namespace upsample420 {
namespace {

using walks::Blend;
using walks::Get;
using walks::Put;
using walks::RowAt;
using walks::RowPair;

template <class W>
void Fill(W* tables, uint32_t entries) {
  for (uint32_t v = 0; v < entries; ++v) {
    tables[v] = static_cast<W>(3 * v);
    tables[entries + v] = static_cast<W>(5 * v);
    tables[2 * entries + v] = static_cast<W>(7 * v);
  }
}

// The 3v, 5v and 7v tables for samples of type T.
template <class T>
struct Weights {
  using W = std::conditional_t<sizeof(T) == 1, uint16_t, uint32_t>;
  static constexpr uint32_t kEntries = sizeof(T) == 1 ? kWeightEntries8 : kWeightEntriesDeep;
  const W* three;
  const W* five;
  const W* seven;

  explicit Weights(const UpsampleParams& p) {
    if constexpr (sizeof(T) == 1) three = p.weights8;
    else three = p.weightsDeep;
    five = three + kEntries;
    seven = five + kEntries;
  }
  template <Blend K>
  uint32_t Of(uint32_t a, uint32_t b) const {
    if constexpr (K == Blend::k31) return (three[a] + b + 2) >> 2;
    else if constexpr (K == Blend::k53) return (five[a] + three[b] + 4) >> 3;
    else return (seven[a] + b + 4) >> 3;
  }
};

struct PlainOps {
  template <class T, Blend K>
  static void Row(const uint8_t* a, const uint8_t* b, uint8_t* out, int32_t samples, const UpsampleParams& p) {
    const Weights<T> t(p);
    for (int32_t x = 0; x < samples; ++x) Put<T>(out, x, t.template Of<K>(Get<T>(a, x), Get<T>(b, x)));
  }
  template <Blend K, bool Uyvy>
  static void Pack(const uint8_t* y, const uint8_t* cbA, const uint8_t* cbB, const uint8_t* crA, const uint8_t* crB,
                   uint8_t* out, int32_t width, const UpsampleParams& p) {
    const Weights<uint8_t> t(p);
    for (int32_t q = 0; 2 * q < width; ++q)
      walks::PackPair<Uyvy>(out + 4 * q, y[2 * q], walks::SecondLuma(y, q, width),
                            static_cast<uint8_t>(t.template Of<K>(cbA[q], cbB[q])),
                            static_cast<uint8_t>(t.template Of<K>(crA[q], crB[q])));
  }
};

// Automatic and test modes.
//
// The comb flags of source row j of a chroma plane, 1 <= j <= K - 2: sample
// c(j)[x] lies strictly below both neighbours of its column or strictly above
// both, by at least the threshold on each side. Flags come from source rows
// only, so a band finds the ones it needs whatever the cut.
template <class T>
void CombFlags(const uint8_t* plane, int64_t pitch, int32_t j, int32_t width, uint32_t threshold, uint8_t* flags) {
  const uint8_t* up = RowAt(plane, pitch, j - 1);
  const uint8_t* row = RowAt(plane, pitch, j);
  const uint8_t* down = RowAt(plane, pitch, j + 1);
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

// Walks rows first..end in groups of four. The first and last group of the
// frame are interlaced rows as they are: row(i, -1, -1). Every other row takes
// the interlaced formula where one of the two source samples its progressive
// formula reads is combed: row(i, s, t) with the comb rows s and t holding
// those two source rows' flags. Three comb rows a plane serve a group:
// R1 = F(2g-1) and R2 = F(2g) on entry; F(2g+1) goes to R3 before row 4g+1,
// F(2g+2) to R1 once row 4g is done; then R3, R1, R2 become R1, R2, R3.
// flags(j, slot) computes F(j) into comb row `slot` of every plane written.
template <class FlagsFn, class RowFn>
void WalkCombGroups(int32_t first, int32_t end, int32_t frameRows, FlagsFn&& flags, RowFn&& row) {
  const int32_t lastGroup = frameRows / 4 - 1;
  int slot[3] = {0, 1, 2};
  bool primed = false;
  for (int32_t g = first / 4; g < end / 4; ++g) {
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

  CombedRow(const uint8_t* plane, int64_t pitch, int32_t i, int32_t rows, const uint8_t* combA, const uint8_t* combB)
      : fa(combA), fb(combB) {
    const RowPair p = walks::ProgressivePair(i, rows), q = walks::InterlacedPair(i, rows);
    pa = RowAt(plane, pitch, p.a), pb = RowAt(plane, pitch, p.b);
    ia = RowAt(plane, pitch, q.a), ib = RowAt(plane, pitch, q.b);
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
Scaled ScaledFor(const UpsampleParams& p) {
  const int shift = sizeof(T) == 1 || p.bitDepth <= 8 ? 0 : p.bitDepth - 8;
  return {static_cast<uint32_t>(p.threshold) << shift, 239u << shift};
}

template <class T, bool Test>
void PlanarCombed(const uint8_t* src, int64_t sp, uint8_t* dst, int64_t dp, const UpsampleParams& p, int32_t width,
                  int32_t height) {
  const Weights<T> t(p);
  const Scaled s = ScaledFor<T>(p);
  const int32_t rows = p.frameRows / 2;
  uint8_t* const* comb = p.comb[0];
  WalkCombGroups(
      p.first, p.first + height, p.frameRows,
      [&](int32_t j, int slot) { CombFlags<T>(src, sp, j, width, s.threshold, comb[slot]); },
      [&](int32_t i, int a, int c) {
        uint8_t* out = RowAt(dst, dp, i);
        if (a < 0) {
          const RowPair q = walks::InterlacedPair(i, rows);
          walks::BlendRow<PlainOps, T>(q.blend, RowAt(src, sp, q.a), RowAt(src, sp, q.b), out, width, p);
          return;
        }
        const CombedRow row(src, sp, i, rows, comb[a], comb[c]);
        WithBlend(row.interlaced, [&](auto k) { CombedRowOut<T, k.value, Test>(row, t, s.mark, out, width); });
      });
}

template <bool Uyvy, bool Test>
void PackedCombed(const uint8_t* y, int64_t yp, uint8_t* dst, int64_t dp, const UpsampleParams& p, int32_t width,
                  int32_t height) {
  const Weights<uint8_t> t(p);
  const Scaled s = ScaledFor<uint8_t>(p);
  const int32_t rows = p.frameRows / 2, chromaWidth = (width + 1) / 2;
  WalkCombGroups(
      p.first, p.first + height, p.frameRows,
      [&](int32_t j, int slot) {
        CombFlags<uint8_t>(p.cb, p.cbPitch, j, chromaWidth, s.threshold, p.comb[0][slot]);
        CombFlags<uint8_t>(p.cr, p.crPitch, j, chromaWidth, s.threshold, p.comb[1][slot]);
      },
      [&](int32_t i, int a, int c) {
        const uint8_t* luma = RowAt(y, yp, i);
        uint8_t* out = RowAt(dst, dp, i);
        if (a < 0) {
          const RowPair q = walks::InterlacedPair(i, rows);
          walks::PackRow<PlainOps, Uyvy>(q.blend, luma, RowAt(p.cb, p.cbPitch, q.a), RowAt(p.cb, p.cbPitch, q.b),
                                         RowAt(p.cr, p.crPitch, q.a), RowAt(p.cr, p.crPitch, q.b), out, width, p);
          return;
        }
        const CombedRow cb(p.cb, p.cbPitch, i, rows, p.comb[0][a], p.comb[0][c]);
        const CombedRow cr(p.cr, p.crPitch, i, rows, p.comb[1][a], p.comb[1][c]);
        WithBlend(cb.interlaced,
                  [&](auto k) { CombedPackOut<Uyvy, k.value, Test>(cb, cr, t, s.mark, luma, out, width); });
      });
}

constexpr UpsampleKernels PlainKernels() {
  UpsampleKernels k = walks::LevelKernels<PlainOps, true>();
  k.planar8[2] = &PlanarCombed<uint8_t, false>;
  k.planar8[3] = &PlanarCombed<uint8_t, true>;
  k.planar16[2] = &PlanarCombed<uint16_t, false>;
  k.planar16[3] = &PlanarCombed<uint16_t, true>;
  k.yuyv[2] = &PackedCombed<false, false>;
  k.yuyv[3] = &PackedCombed<false, true>;
  k.uyvy[2] = &PackedCombed<true, false>;
  k.uyvy[3] = &PackedCombed<true, true>;
  return k;
}

constexpr UpsampleKernels kPlain = PlainKernels();

}  // namespace

void FillChromaWeightTables(uint16_t* tables, uint32_t entries) { Fill(tables, entries); }
void FillChromaWeightTables(uint32_t* tables, uint32_t entries) { Fill(tables, entries); }

const UpsampleKernels& Upsample_plain() { return kPlain; }

}  // namespace upsample420

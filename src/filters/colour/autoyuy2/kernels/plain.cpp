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
  for (int32_t x = 0; x < b.chromaWidth; ++x) {
    const int32_t c = static_cast<int32_t>(Get<T>(row, x));
    const int32_t du = static_cast<int32_t>(Get<T>(up, x)) - c;
    const int32_t dd = static_cast<int32_t>(Get<T>(down, x)) - c;
    const bool extreme = (du > 0 && dd > 0) || (du < 0 && dd < 0);
    flags[x] = extreme && static_cast<uint32_t>(std::abs(du)) >= threshold &&
               static_cast<uint32_t>(std::abs(dd)) >= threshold;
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

// Output row i of one chroma plane in automatic or test mode.
template <class T, bool Test>
class CombedRow {
 public:
  // combA, combB: the comb rows that decide, or null for an interlaced edge row.
  CombedRow(const Band& b, int plane, int32_t i, const Weights<T>& t, uint32_t mark, const uint8_t* combA,
            const uint8_t* combB)
      : t_(t), mark_(mark), combA_(combA), combB_(combB) {
    const int32_t rows = b.height / 2;
    const RowPair p = walks::ProgressivePair(i, rows);
    const RowPair q = walks::InterlacedPair(i, rows);
    pa_ = Src(b, plane, p.a), pb_ = Src(b, plane, p.b);
    ia_ = Src(b, plane, q.a), ib_ = Src(b, plane, q.b);
    interlaced_ = q.blend;
  }
  uint32_t At(int32_t x) const {
    if (combA_ == nullptr || combA_[x] | combB_[x]) {
      if (Test && combA_ != nullptr) return mark_;
      return t_.Of(interlaced_, Get<T>(ia_, x), Get<T>(ib_, x));
    }
    return t_.template Of<Blend::k31>(Get<T>(pa_, x), Get<T>(pb_, x));
  }

 private:
  const Weights<T>& t_;
  uint32_t mark_;
  const uint8_t* combA_;
  const uint8_t* combB_;
  const uint8_t *pa_, *pb_, *ia_, *ib_;
  Blend interlaced_;
};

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
          const CombedRow<T, Test> row(b, plane, i, t, s.mark, a < 0 ? nullptr : rows[a], a < 0 ? nullptr : rows[c]);
          uint8_t* out = Dst(b, plane, i);
          for (int32_t x = 0; x < b.chromaWidth; ++x) Put<T>(out, x, row.At(x));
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
        const bool edge = a < 0;
        const CombedRow<uint8_t, Test> cb(b, 1, i, t, s.mark, edge ? nullptr : comb.cb[a], edge ? nullptr : comb.cb[c]);
        const CombedRow<uint8_t, Test> cr(b, 2, i, t, s.mark, edge ? nullptr : comb.cr[a], edge ? nullptr : comb.cr[c]);
        const uint8_t* y = Src(b, 0, i);
        uint8_t* out = Dst(b, 0, i);
        for (int32_t p = 0; 2 * p < b.width; ++p)
          walks::PackPair<Uyvy>(out + 4 * p, y[2 * p], walks::SecondLuma(y, p, b.width),
                                static_cast<uint8_t>(cb.At(p)), static_cast<uint8_t>(cr.At(p)));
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

// The band walk and the median methods shared by every level: a level supplies
// its vector (simd::V128, simd::V256, or Lane for one sample) and gets the
// band kernel. Holds no instruction-set code itself.
//
// Methods, each giving the median exactly:
// - selection networks (networks.h) on vectors of V::kLanes output samples, for
//   the 3x3 and 5x5 squares and the lines of up to kLineNetworkInputs samples;
// - a square of any other size: column histograms down the band and a window
//   histogram along the row, in two levels (16 coarse bins, each with its 16
//   fine bins brought up to date only when the median falls in it), over strips
//   of columns whose histograms stay in the cache;
// - a longer line: one histogram per line, slid one sample at a time, its
//   median walked from the last one.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>

#include "filters/spatial/median/kernels/histogram_layout.h"
#include "filters/spatial/median/kernels/kernels.h"
#include "filters/spatial/median/kernels/networks.h"

namespace median::forms {
namespace {

inline int32_t Lower(int32_t a, int32_t b) { return a < b ? a : b; }
inline int32_t Higher(int32_t a, int32_t b) { return a < b ? b : a; }

// One sample as a vector of one lane: the plain level, and every level's
// spans shorter than its vectors.
struct Lane {
  using Vec = uint8_t;
  static constexpr int32_t kLanes = 1;
  static Vec Load(const uint8_t* p) { return *p; }
  static void Store(uint8_t* p, Vec v) { *p = v; }
  static Vec Min(Vec a, Vec b) { return a < b ? a : b; }
  static Vec Max(Vec a, Vec b) { return a < b ? b : a; }
  static Vec Splat(uint8_t v) { return v; }
  // The threshold rule: the median m when it differs from the sample s by more than t.
  template <bool Test>
  static Vec Decide(Vec m, Vec s, Vec t) {
    const int d = m > s ? m - s : s - m;
    if (d <= t) return s;
    return Test ? uint8_t{255} : m;
  }
};

// A level's vector seen as unsigned bytes, one sample each.
template <class V>
struct Bytes {
  using Vec = typename V::R;
  static constexpr int32_t kLanes = V::kBytes;
  static Vec Load(const uint8_t* p) { return V::Load(p); }
  static void Store(uint8_t* p, Vec v) { V::Store(p, v); }
  static Vec Min(Vec a, Vec b) { return V::MinU8(a, b); }
  static Vec Max(Vec a, Vec b) { return V::MaxU8(a, b); }
  static Vec Splat(uint8_t v) { return V::Set8(v); }
  template <bool Test>
  static Vec Decide(Vec m, Vec s, Vec t) {
    const Vec d = V::Or(V::SubSatU8(m, s), V::SubSatU8(s, m));
    const Vec keep = V::EqU8(V::SubSatU8(d, t), V::Zero());  // |m - s| <= t
    if constexpr (Test) return V::Or(s, V::Xor(keep, V::Set8(255)));
    else return V::Select(keep, s, m);
  }
};

// The longest line a network selects from: longer lines cost a network more
// than the sliding histogram costs.
template <class V>
inline constexpr int32_t kLineNetworkInputs = V::kLanes > 1 ? 31 : 3;
// Squares up to this radius run a network: 9 and 25 inputs.
template <class V>
inline constexpr int32_t kSquareNetworkRadius = V::kLanes > 1 ? 2 : 1;

template <class V, const net::Network& N, int I>
inline void ApplyStep(typename V::Vec* v) {
  constexpr net::Step s = N.steps[I];
  if constexpr (s.min && s.max) {
    const typename V::Vec low = V::Min(v[s.a], v[s.b]);
    v[s.b] = V::Max(v[s.a], v[s.b]);
    v[s.a] = low;
  } else if constexpr (s.min) {
    v[s.a] = V::Min(v[s.a], v[s.b]);
  } else {
    v[s.b] = V::Max(v[s.a], v[s.b]);
  }
}

template <class V, const net::Network& N, size_t... I>
inline void ApplyNetwork(typename V::Vec* v, std::index_sequence<I...>) {
  (ApplyStep<V, N, static_cast<int>(I)>(v), ...);
}

// V::kLanes outputs from the window around `centre`: input i at centre + offsets[i].
template <class V, int C, bool Test>
inline void NetworkBlock(const uint8_t* centre, const int64_t* offsets, uint8_t* out, typename V::Vec t) {
  typename V::Vec v[C];
  for (int i = 0; i < C; ++i) v[i] = V::Load(centre + offsets[i]);
  ApplyNetwork<V, net::kNetwork<C>>(v, std::make_index_sequence<net::kNetwork<C>.count>{});
  V::Store(out, V::template Decide<Test>(v[net::kNetwork<C>.output], V::Load(centre), t));
}

// Outputs x0 .. x1 - 1 of a row whose sample 0 is at `centre`.
template <class V, int C, bool Test>
void NetworkSpan(const uint8_t* centre, const int64_t* offsets, uint8_t* out, int32_t x0, int32_t x1,
                 uint8_t threshold) {
  int32_t x = x0;
  if (x1 - x0 >= V::kLanes) {
    const typename V::Vec t = V::Splat(threshold);
    for (; x + V::kLanes <= x1; x += V::kLanes) NetworkBlock<V, C, Test>(centre + x, offsets, out + x, t);
    // The last partial block again from the span's end: the samples it shares
    // with the block before are written twice, alike.
    if (x < x1) NetworkBlock<V, C, Test>(centre + x1 - V::kLanes, offsets, out + x1 - V::kLanes, t);
  } else {
    for (; x < x1; ++x) NetworkBlock<Lane, C, Test>(centre + x, offsets, out + x, threshold);
  }
}

// The filtered part of a band: rows ya .. yb - 1, columns x0 .. x1 - 1.
struct Region {
  const uint8_t* src;
  int64_t srcPitch;
  uint8_t* dst;
  int64_t dstPitch;
  int32_t ya, yb, x0, x1;
  int32_t width;
  int32_t radius;
  uint8_t threshold;
  uint8_t* scratch;

  const uint8_t* SrcRow(int32_t y) const { return src + y * srcPitch; }
  uint8_t* DstRow(int32_t y) const { return dst + y * dstPitch; }
};

template <class V, int C, bool Test>
void NetworkRows(const Region& g, const int64_t* offsets) {
  for (int32_t y = g.ya; y < g.yb; ++y) NetworkSpan<V, C, Test>(g.SrcRow(y), offsets, g.DstRow(y), g.x0, g.x1, g.threshold);
}

// The line networks by their input count, 3 to kLineNetworkInputs.
template <class V, bool Test, int C = 3>
void LineNetworkRows(const Region& g, const int64_t* offsets, int32_t inputs) {
  if constexpr (C <= kLineNetworkInputs<V>) {
    if (inputs == C) return NetworkRows<V, C, Test>(g, offsets);
    LineNetworkRows<V, Test, C + 2>(g, offsets, inputs);
  }
}

template <class Count>
inline void AddCounts(Count* __restrict to, const Count* __restrict plus, const Count* __restrict minus, int32_t n) {
  for (int32_t i = 0; i < n; ++i) to[i] = static_cast<Count>(to[i] + plus[i] - minus[i]);
}

template <class Count>
inline void SumCounts(Count* __restrict to, const Count* __restrict from, int32_t n) {
  for (int32_t i = 0; i < n; ++i) to[i] = static_cast<Count>(to[i] + from[i]);
}

// A square of radius r from histograms: each column's over the rows of the
// window, the window's as the sum of 2r + 1 columns.
template <class Count, bool Test>
void SquareHistogram(const Region& g) {
  using namespace layout;
  const int32_t r = g.radius, d = 2 * r + 1;
  const uint32_t rank = static_cast<uint32_t>((uint64_t(d) * uint64_t(d) - 1) / 2);
  const int32_t strip = SquareStrip(r);
  Count* const columns = reinterpret_cast<Count*>(g.scratch);
  Count* const fine = columns + size_t(strip + 2 * r) * kColumnCounts;
  Count* const coarse = fine + kBins;
  int32_t* const fresh = reinterpret_cast<int32_t*>(coarse + kCoarse);  // where each fine group was last brought up to date
  for (int32_t xs = g.x0; xs < g.x1; xs += strip) {
    const int32_t xe = Lower(xs + strip, g.x1);
    const int32_t first = xs - r, count = xe - xs + 2 * r;
    const auto column = [&](int32_t x) { return columns + size_t(x - first) * kColumnCounts; };
    std::memset(columns, 0, size_t(count) * kColumnCounts * sizeof(Count));
    for (int32_t y = g.ya - r; y <= g.ya + r; ++y) {
      const uint8_t* row = g.SrcRow(y) + first;
      for (int32_t j = 0; j < count; ++j) {
        Count* c = columns + size_t(j) * kColumnCounts;
        ++c[row[j]];
        ++c[kBins + (row[j] >> 4)];
      }
    }
    for (int32_t y = g.ya; y < g.yb; ++y) {
      if (y > g.ya) {
        const uint8_t* leaving = g.SrcRow(y - r - 1) + first;
        const uint8_t* entering = g.SrcRow(y + r) + first;
        for (int32_t j = 0; j < count; ++j) {
          Count* c = columns + size_t(j) * kColumnCounts;
          --c[leaving[j]];
          --c[kBins + (leaving[j] >> 4)];
          ++c[entering[j]];
          ++c[kBins + (entering[j] >> 4)];
        }
      }
      std::memset(coarse, 0, kCoarse * sizeof(Count));
      for (int32_t x = xs - r; x <= xs + r; ++x) SumCounts(coarse, column(x) + kBins, kCoarse);
      for (int32_t b = 0; b < kCoarse; ++b) fresh[b] = xs - d - 1;
      const uint8_t* centre = g.SrcRow(y);
      uint8_t* out = g.DstRow(y);
      for (int32_t x = xs; x < xe; ++x) {
        if (x > xs) AddCounts(coarse, column(x + r) + kBins, column(x - r - 1) + kBins, kCoarse);
        uint32_t below = 0;
        int32_t b = 0;
        while (below + coarse[b] <= rank) below += coarse[b++];
        Count* group = fine + b * kFine;
        const int32_t from = fresh[b];
        if (2 * (x - from) > d) {  // fewer sums from scratch than steps from where it stands
          std::memset(group, 0, kFine * sizeof(Count));
          for (int32_t j = x - r; j <= x + r; ++j) SumCounts(group, column(j) + b * kFine, kFine);
        } else {
          for (int32_t j = from + 1; j <= x; ++j)
            AddCounts(group, column(j + r) + b * kFine, column(j - r - 1) + b * kFine, kFine);
        }
        fresh[b] = x;
        int32_t v = 0;
        while (below + group[v] <= rank) below += group[v++];
        out[x] = Lane::Decide<Test>(static_cast<uint8_t>(b * kFine + v), centre[x], g.threshold);
      }
    }
  }
}

// A sliding line's histogram, its median m and the count of samples below m,
// one sample out and one in.
inline void Slide(uint32_t* h, uint32_t& m, uint32_t& below, uint8_t leaving, uint8_t entering, uint32_t rank) {
  --h[leaving];
  below -= leaving < m ? 1u : 0u;
  ++h[entering];
  below += entering < m ? 1u : 0u;
  while (below > rank) below -= h[--m];
  while (below + h[m] <= rank) below += h[m++];
}

inline void FindMedian(const uint32_t* h, uint32_t rank, uint32_t& m, uint32_t& below) {
  m = 0;
  below = 0;
  while (below + h[m] <= rank) below += h[m++];
}

template <bool Test>
void HorizontalHistogram(const Region& g) {
  const int32_t r = g.radius;
  const uint32_t rank = static_cast<uint32_t>(r);
  uint32_t* const h = reinterpret_cast<uint32_t*>(g.scratch);
  for (int32_t y = g.ya; y < g.yb; ++y) {
    const uint8_t* row = g.SrcRow(y);
    uint8_t* out = g.DstRow(y);
    std::memset(h, 0, layout::kBins * sizeof(uint32_t));
    for (int32_t j = g.x0 - r; j <= g.x0 + r; ++j) ++h[row[j]];
    uint32_t m, below;
    FindMedian(h, rank, m, below);
    out[g.x0] = Lane::Decide<Test>(static_cast<uint8_t>(m), row[g.x0], g.threshold);
    for (int32_t x = g.x0 + 1; x < g.x1; ++x) {
      Slide(h, m, below, row[x - r - 1], row[x + r], rank);
      out[x] = Lane::Decide<Test>(static_cast<uint8_t>(m), row[x], g.threshold);
    }
  }
}

// One histogram per column of a strip, slid down the band.
template <bool Test>
void VerticalHistogram(const Region& g) {
  using namespace layout;
  const int32_t r = g.radius;
  const uint32_t rank = static_cast<uint32_t>(r);
  uint32_t* const hist = reinterpret_cast<uint32_t*>(g.scratch);
  uint32_t* const median = hist + size_t(kLineStrip) * kBins;
  uint32_t* const below = median + kLineStrip;
  for (int32_t xs = g.x0; xs < g.x1; xs += kLineStrip) {
    const int32_t count = Lower(kLineStrip, g.x1 - xs);
    std::memset(hist, 0, size_t(count) * kBins * sizeof(uint32_t));
    for (int32_t y = g.ya - r; y <= g.ya + r; ++y) {
      const uint8_t* row = g.SrcRow(y) + xs;
      for (int32_t j = 0; j < count; ++j) ++hist[size_t(j) * kBins + row[j]];
    }
    for (int32_t j = 0; j < count; ++j) FindMedian(hist + size_t(j) * kBins, rank, median[j], below[j]);
    for (int32_t y = g.ya; y < g.yb; ++y) {
      if (y > g.ya) {
        const uint8_t* leaving = g.SrcRow(y - r - 1) + xs;
        const uint8_t* entering = g.SrcRow(y + r) + xs;
        for (int32_t j = 0; j < count; ++j)
          Slide(hist + size_t(j) * kBins, median[j], below[j], leaving[j], entering[j], rank);
      }
      const uint8_t* centre = g.SrcRow(y) + xs;
      uint8_t* out = g.DstRow(y) + xs;
      for (int32_t j = 0; j < count; ++j)
        out[j] = Lane::Decide<Test>(static_cast<uint8_t>(median[j]), centre[j], g.threshold);
    }
  }
}

template <class V, bool Test>
void FilterRegion(const Region& g, Window window) {
  const int32_t r = g.radius;
  int64_t offsets[net::kMaxInputs];
  switch (window) {
    case Window::Square:
      if (r <= kSquareNetworkRadius<V>) {
        const int32_t d = 2 * r + 1;
        for (int32_t i = 0; i < d * d; ++i) offsets[i] = (i / d - r) * g.srcPitch + (i % d - r);
        if (r == 1) return NetworkRows<V, 9, Test>(g, offsets);
        if constexpr (kSquareNetworkRadius<V> >= 2) return NetworkRows<V, 25, Test>(g, offsets);
      }
      if (r <= layout::kNarrowCountRadius) return SquareHistogram<uint16_t, Test>(g);
      return SquareHistogram<uint32_t, Test>(g);
    case Window::Horizontal:
    case Window::Vertical: {
      const int32_t inputs = 2 * r + 1;
      const int64_t step = window == Window::Horizontal ? 1 : g.srcPitch;
      if (inputs <= kLineNetworkInputs<V>) {
        for (int32_t i = 0; i < inputs; ++i) offsets[i] = (i - r) * step;
        return LineNetworkRows<V, Test>(g, offsets, inputs);
      }
      if (window == Window::Horizontal) return HorizontalHistogram<Test>(g);
      return VerticalHistogram<Test>(g);
    }
  }
}

template <class V>
void FilterBand(const uint8_t* src, int64_t srcPitch, uint8_t* dst, int64_t dstPitch, const BandArgs& a,
                int32_t width, int32_t rows) {
  const int32_t r = a.radius;
  const bool vertical = a.window != Window::Horizontal, sideways = a.window != Window::Vertical;
  const int32_t top = vertical ? r : 0, bottom = vertical ? rows - r : rows;
  const int32_t left = sideways ? r : 0, right = sideways ? width - r : width;
  const bool known = a.window == Window::Square || a.window == Window::Horizontal || a.window == Window::Vertical;
  const bool filters = known && r > 0 && top < bottom && left < right;
  const int32_t ya = filters ? Higher(a.first, top) : a.end;
  const int32_t yb = filters ? Lower(a.end, bottom) : a.end;
  for (int32_t y = a.first; y < a.end; ++y) {
    const uint8_t* s = src + y * srcPitch;
    uint8_t* d = dst + y * dstPitch;
    if (y < ya || y >= yb) {
      std::memcpy(d, s, static_cast<size_t>(width));
    } else {
      std::memcpy(d, s, static_cast<size_t>(left));
      std::memcpy(d + right, s + right, static_cast<size_t>(width - right));
    }
  }
  if (ya >= yb) return;
  const Region g{src, srcPitch, dst, dstPitch, ya, yb, left, right, width, r, a.threshold, a.scratch};
  if (a.test) FilterRegion<V, true>(g, a.window);
  else FilterRegion<V, false>(g, a.window);
}

// Split and merge, one pixel at a time from column `from` on.
inline void SplitXrgbRow(const uint8_t* f, uint8_t* r, uint8_t* g, uint8_t* b, int32_t from, int32_t width) {
  for (int32_t x = from; x < width; ++x) {
    b[x] = f[4 * x];
    g[x] = f[4 * x + 1];
    r[x] = f[4 * x + 2];
  }
}

inline void MergeXrgbRow(const uint8_t* r, const uint8_t* g, const uint8_t* b, uint8_t* f, int32_t from,
                         int32_t width) {
  for (int32_t x = from; x < width; ++x) {
    f[4 * x] = b[x];
    f[4 * x + 1] = g[x];
    f[4 * x + 2] = r[x];
    f[4 * x + 3] = 0;
  }
}

// row(frame row, R row, G row, B row) for each row; the planes step by one pitch.
template <class FrameByte, class PlaneByte, class Row>
inline void EachRow(FrameByte* frame, int64_t framePitch, PlaneByte* r, PlaneByte* g, PlaneByte* b,
                    int64_t planePitch, int32_t rows, Row&& row) {
  for (int32_t y = 0; y < rows; ++y)
    row(frame + y * framePitch, r + y * planePitch, g + y * planePitch, b + y * planePitch);
}

inline void SplitXrgbPlain(const uint8_t* frame, int64_t framePitch, uint8_t* r, int64_t planePitch, const XrgbPlanes& p,
                    int32_t width, int32_t rows) {
  EachRow(frame, framePitch, r, p.g, p.b, planePitch, rows,
          [&](const uint8_t* f, uint8_t* rr, uint8_t* gr, uint8_t* br) { SplitXrgbRow(f, rr, gr, br, 0, width); });
}

inline void MergeXrgbPlain(const uint8_t* r, int64_t planePitch, uint8_t* frame, int64_t framePitch, const XrgbPlanes& p,
                    int32_t width, int32_t rows) {
  EachRow(frame, framePitch, r, static_cast<const uint8_t*>(p.g), static_cast<const uint8_t*>(p.b), planePitch,
          rows, [&](uint8_t* f, const uint8_t* rr, const uint8_t* gr, const uint8_t* br) {
            MergeXrgbRow(rr, gr, br, f, 0, width);
          });
}

}  // namespace
}  // namespace median::forms

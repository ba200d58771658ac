// What every level of IVTC's kernels shares: the per-pixel rules (the plain
// result, and the tails of the SIMD rows) and the walks over a band's rows, to
// which a level supplies its row operations. Holds no instruction-set code.
#pragma once

#include <cstdint>
#include <cstring>

#include "filters/ivtc/ivtc/kernels/kernels.h"

namespace ivtc::forms {
// Each kernel file compiles these with its own instruction set: internal
// linkage keeps the linker from handing one file's copy to another.
namespace {

inline const uint8_t* At(const uint8_t* p, int64_t offset) { return p + offset; }
inline uint8_t* At(uint8_t* p, int64_t offset) { return p + offset; }

inline uint32_t AbsDiff(uint32_t a, uint32_t b) { return a > b ? a - b : b - a; }

// The comb test of pixel x (bytes 0 to 2) between u above and d below.
inline uint8_t CombPixel(const uint8_t* x, const uint8_t* u, const uint8_t* d, uint32_t threshold) {
  for (int c = 0; c < 3; ++c) {
    if ((u[c] > x[c]) == (d[c] > x[c]) && AbsDiff(x[c], u[c]) > threshold && AbsDiff(x[c], d[c]) > threshold)
      return 1;
  }
  return 0;
}

inline void DiffPixel(const uint8_t* p, const uint8_t* q, uint8_t* out) {
  for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(AbsDiff(p[c], q[c]) & 0xFC);
  out[3] = 0;
}

inline uint32_t ColourSum(const uint8_t* p) { return uint32_t{p[0]} + p[1] + p[2]; }

// Pixel x of the two rows of a field row into the sums, and its masked pixels
// when masked0 is not null.
inline void SumPixel(const uint8_t* d0, const uint8_t* d1, const uint8_t* m0, const uint8_t* m1, int32_t x,
                     uint8_t* masked0, uint8_t* masked1, CombSums& s) {
  const uint32_t even = ColourSum(d0 + 4 * x), odd = ColourSum(d1 + 4 * x);
  // All ones where the map is set: no branch on a map that sets points at random.
  const uint32_t keep0 = 0u - uint32_t{m0[x] != 0}, keep1 = 0u - uint32_t{m1[x] != 0};
  s.differenceTotal += even;
  s.combSum += (even & keep0) + (odd & keep1);
  if (masked0 == nullptr) return;
  for (int c = 0; c < 3; ++c) {
    masked0[4 * x + c] = static_cast<uint8_t>(d0[4 * x + c] & keep0);
    masked1[4 * x + c] = static_cast<uint8_t>(d1[4 * x + c] & keep1);
  }
  masked0[4 * x + 3] = masked1[4 * x + 3] = 0;
}

// --- The histogram of a difference image's colour bytes. Each of them has its
// two low bits clear (the comb pass writes them so), which leaves 64 values: two
// bytes make one 12-bit index, and one increment counts both. Three tables
// take the pairs of a column of a field row (bytes 0 and 1 of the pixel of
// frame row 2i, the same of row 2i + 1, and byte 2 of both), so that the
// increments of one column never wait on each other. Their counters are 32-bit
// like the histogram's bins, so they wrap as those would. An index takes the
// upper six bits of each byte only: it stays in its table whatever the bytes
// are (a byte with low bits set counts as the value without them).
inline uint32_t PairIndex(uint32_t first, uint32_t second) {
  return ((first >> 2) & 0x3F) | ((second << 4) & 0xFC0);
}

class ColourPairCounts {
 public:
  static constexpr int32_t kBins = 4096;

  uint32_t* Table(int k) { return pairs_[k]; }
  // One column by the plain rule: pixel p of frame row 2i, q of row 2i + 1.
  void Column(const uint8_t* p, const uint8_t* q) {
    ++pairs_[0][PairIndex(p[0], p[1])];
    ++pairs_[1][PairIndex(q[0], q[1])];
    ++pairs_[2][PairIndex(p[2], q[2])];
  }
  // Every count into histogram bins 4v: bin a + 64 b of a table counts one
  // byte of value 4a and one of 4b.
  void AddTo(uint32_t* histogram) const {
    uint32_t values[64] = {};
    for (int b = 0; b < 64; ++b) {
      uint32_t row = 0;
      for (int a = 0; a < 64; ++a) {
        const int i = 64 * b + a;
        const uint32_t c = pairs_[0][i] + pairs_[1][i] + pairs_[2][i];
        values[a] += c;
        row += c;
      }
      values[b] += row;
    }
    for (int v = 0; v < 64; ++v) histogram[4 * v] += values[v];
  }

 private:
  uint32_t pairs_[3][kBins] = {};
};

inline uint32_t SadPixel(const uint8_t* x, const uint8_t* y) {
  return (AbsDiff(x[0], y[0]) & 0xFC) + (AbsDiff(x[1], y[1]) & 0xFC) + (AbsDiff(x[2], y[2]) & 0xFC);
}

inline uint8_t Clamp255(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// One packed pixel pair to two RGB32 pixels; the luma of the pair is at bytes
// L and L + 2 (YUYV 0, UYVY 1), its chroma at 1 - L (Cb) and 3 - L (Cr).
template <int L>
inline void PackedPair(const uint8_t* s, uint8_t* d, const YuvToRgbTables& t) {
  const int32_t u = s[1 - L], v = s[3 - L];
  const int32_t blue = t.uToBlue[u], green = t.vToGreen[v] + t.uToGreen[u], red = t.vToRed[v];
  for (int k = 0; k < 2; ++k) {
    const int32_t luma = t.luma[s[L + 2 * k]];
    uint8_t* p = d + 4 * k;
    p[0] = Clamp255((luma + blue) >> 6);
    p[1] = Clamp255((luma + green) >> 6);
    p[2] = Clamp255((luma + red) >> 6);
    p[3] = 0;
  }
}

// The row operations that read and write whole pixels, from a level's vector
// V of V::kPixels pixels: Load, Store, And, AbsDiff, the ColourBytes and
// DiffBits masks, MapPixels (a mask from that many map bytes), and a sum of
// bytes in V::Acc (NewAcc, AddSad, Total). Rows end by the plain rule.
template <class V>
struct PixelRows {
  static void Diff(const uint8_t* p, const uint8_t* q, uint8_t* out, int32_t w) {
    int32_t x = 0;
    for (; x + V::kPixels <= w; x += V::kPixels)
      V::Store(out + 4 * x, V::And(V::AbsDiff(V::Load(p + 4 * x), V::Load(q + 4 * x)), V::DiffBits()));
    for (; x < w; ++x) DiffPixel(p + 4 * x, q + 4 * x, out + 4 * x);
  }

  static CombSums Sum(const uint8_t* d0, const uint8_t* d1, const uint8_t* m0, const uint8_t* m1, int32_t w,
                      uint8_t* masked0, uint8_t* masked1) {
    return SumRows<false>(d0, d1, m0, m1, w, masked0, masked1, nullptr);
  }
  static CombSums SumCount(const uint8_t* d0, const uint8_t* d1, const uint8_t* m0, const uint8_t* m1, int32_t w,
                           uint8_t* masked0, uint8_t* masked1, ColourPairCounts& counts) {
    return SumRows<true>(d0, d1, m0, m1, w, masked0, masked1, &counts);
  }

  // The pairs of a step are counted from its registers where V has
  // CountPairs(even, odd, counts), else from its bytes. Where V has
  // MapGroup(map, masks), one read of the map gives the masks of kMapGroup
  // steps.
  template <bool Count>
  static CombSums SumRows(const uint8_t* d0, const uint8_t* d1, const uint8_t* m0, const uint8_t* m1, int32_t w,
                          uint8_t* masked0, uint8_t* masked1, ColourPairCounts* counts) {
    auto total = V::NewAcc(), comb = V::NewAcc();
    const auto pixels = [&](int32_t x, typename V::R keepEven, typename V::R keepOdd) {
      const auto even = V::And(V::Load(d0 + 4 * x), V::ColourBytes());
      const auto odd = V::And(V::Load(d1 + 4 * x), V::ColourBytes());
      const auto keptEven = V::And(even, keepEven);
      const auto keptOdd = V::And(odd, keepOdd);
      total = V::AddSad(total, even);
      comb = V::AddSad(V::AddSad(comb, keptEven), keptOdd);
      if (masked0 != nullptr) {
        V::Store(masked0 + 4 * x, keptEven);
        V::Store(masked1 + 4 * x, keptOdd);
      }
      if constexpr (!Count) {
      } else if constexpr (requires { V::CountPairs(even, odd, *counts); }) {
        V::CountPairs(even, odd, *counts);
      } else {
        for (int32_t k = 0; k < V::kPixels; ++k) counts->Column(d0 + 4 * (x + k), d1 + 4 * (x + k));
      }
    };
    int32_t x = 0;
    if constexpr (requires { V::kMapGroup; }) {
      constexpr int32_t g = V::kMapGroup;
      for (; x + g * V::kPixels <= w; x += g * V::kPixels) {
        typename V::R even[g], odd[g];
        V::MapGroup(m0 + x, even);
        V::MapGroup(m1 + x, odd);
        for (int32_t k = 0; k < g; ++k) pixels(x + k * V::kPixels, even[k], odd[k]);
      }
    }
    for (; x + V::kPixels <= w; x += V::kPixels) pixels(x, V::MapPixels(m0 + x), V::MapPixels(m1 + x));
    CombSums s{V::Total(total), V::Total(comb)};
    for (; x < w; ++x) {
      SumPixel(d0, d1, m0, m1, x, masked0, masked1, s);
      if constexpr (Count) counts->Column(d0 + 4 * x, d1 + 4 * x);
    }
    return s;
  }

  static uint32_t Sad(const uint8_t* x, const uint8_t* y, int32_t w) {
    const auto block = [&](int32_t p) {
      return V::And(V::AbsDiff(V::Load(x + 4 * p), V::Load(y + 4 * p)), V::DiffBits());
    };
    constexpr int32_t k = V::kPixels;
    auto sums = V::NewAcc(), more = V::NewAcc();
    int32_t p = 0;
    for (; p + 4 * k <= w; p += 4 * k) {
      sums = V::AddSad(V::AddSad(sums, block(p)), block(p + k));
      more = V::AddSad(V::AddSad(more, block(p + 2 * k)), block(p + 3 * k));
    }
    for (; p + k <= w; p += k) sums = V::AddSad(sums, block(p));
    uint32_t s = V::Total(sums) + V::Total(more);
    for (; p < w; ++p) s += SadPixel(x + 4 * p, y + 4 * p);
    return s;
  }
};

// Ops::Row<L>(src, dst, pairs, tables) converts one row.
template <class Ops, int L>
void PackedToRgb(const uint8_t* src, int64_t srcPitch, uint8_t* dst, int64_t dstPitch, int32_t width, int32_t rows,
                 const YuvToRgbTables& tables) {
  const int32_t pairs = (width + 1) / 2;
  for (int32_t r = 0; r < rows; ++r)
    Ops::template Row<L>(At(src, r * srcPitch), At(dst, r * dstPitch), pairs, tables);
}

// --- 4:2:0 up-sampling

// A chroma sample is combed when it stands out from both vertical neighbours,
// on the same side, by at least the threshold.
inline uint8_t ChromaCombed(int32_t up, int32_t v, int32_t down) {
  const bool above = v - up >= kChromaCombThreshold && v - down >= kChromaCombThreshold;
  const bool below = up - v >= kChromaCombThreshold && down - v >= kChromaCombThreshold;
  return (above || below) ? 1 : 0;
}

// Where one output row's chroma comes from, sample by sample: (wa a + wb b + 4)
// >> 3 where flagA or flagB is set (always, without flags), else (wc c + wd d +
// 2) >> 2; row a itself when there is no b.
struct ChromaSource {
  const uint8_t* flagA;
  const uint8_t* flagB;
  const uint8_t* a;
  const uint8_t* b;
  uint32_t wa, wb;
  const uint8_t* c;
  const uint8_t* d;
  uint32_t wc, wd;

  uint8_t At(int32_t j) const {
    if (b == nullptr) return a[j];
    if (flagA == nullptr || (flagA[j] | flagB[j]) != 0) return static_cast<uint8_t>((wa * a[j] + wb * b[j] + 4) >> 3);
    return static_cast<uint8_t>((wc * c[j] + wd * d[j] + 2) >> 2);
  }
};

// Pair j of a row as YUYV; an odd width's last pair repeats its one luma sample.
inline void YuyvPair(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int32_t width, int32_t j, uint8_t* out) {
  out[0] = y[2 * j];
  out[1] = cb[j];
  out[2] = 2 * j + 1 < width ? y[2 * j + 1] : y[2 * j];
  out[3] = cr[j];
}

// One band of the up-sampling, for the vector members (the plain one is
// Planar420ToYuyv's rule itself). The scratch holds eight rows of the band's own:
// the ring of three flag rows of each chroma plane, and the Cb and Cr samples
// of the output row being made. Ops::ChromaFlags(up, c, down, flags, n) and
// Ops::Chroma(source, out, n) work one row of n pairs; Out::Row(r, y, cb, cr,
// width) writes output row r.
template <class Ops, class Out>
class Planar420Walk {
 public:
  Planar420Walk(const Planar420Args& a, uint8_t* scratch, int32_t stride, const Out& out)
      : a_(a), scratch_(scratch), stride_(stride), pairs_((a.width + 1) / 2), out_(out) {}

  void Run(int32_t first, int32_t end) {
    const int32_t h = a_.height;
    int32_t start = first;
    if (first == 0) {
      Copied(0, 0);
      Copied(1, 1);
      Fixed(2, {0, 5, 2, 3});
      Fixed(3, {1, 7, 3, 1});
      Flags(1);
      Flags(2);
      start = 4;
    } else {
      const int32_t s = first / 2;
      Flags(s - 1);
      Flags(s);
    }
    // Group k, rows 4k to 4k + 3, around chroma row j = 2k; each flag row is made once, just before its first use.
    const int32_t stop = end == h ? h - 4 : end;
    for (int32_t r = start; r < stop; r += 4) {
      const int32_t j = r / 2;
      Rule(r, j - 1, j, {j - 2, 1, j, 7}, {j - 1, 1, j, 3});
      Flags(j + 1);
      Rule(r + 1, j, j + 1, {j - 1, 3, j + 1, 5}, {j, 3, j + 1, 1});
      Rule(r + 2, j, j + 1, {j, 5, j + 2, 3}, {j, 1, j + 1, 3});
      Flags(j + 2);
      Rule(r + 3, j + 1, j + 2, {j + 1, 7, j + 3, 1}, {j + 1, 3, j + 2, 1});
    }
    if (end == h) {
      const int32_t c = h / 2;
      Fixed(h - 4, {c - 4, 1, c - 2, 7});
      Fixed(h - 3, {c - 3, 3, c - 1, 5});
      Copied(h - 2, c - 2);
      Copied(h - 1, c - 1);
    }
  }

 private:
  struct Term {
    int32_t row0;
    uint32_t weight0;
    int32_t row1;
    uint32_t weight1;
  };

  const uint8_t* Chroma(int plane, int32_t row) const {
    return plane == 0 ? At(a_.u, row * a_.uPitch) : At(a_.v, row * a_.vPitch);
  }
  // The flag row of chroma row j: slot j % 3 of the plane's ring.
  uint8_t* FlagRow(int plane, int32_t j) const { return scratch_ + (plane * 3 + j % 3) * int64_t{stride_}; }
  uint8_t* Samples(int plane) const { return scratch_ + (6 + plane) * int64_t{stride_}; }

  void Flags(int32_t j) {
    for (int plane = 0; plane < 2; ++plane)
      Ops::ChromaFlags(Chroma(plane, j - 1), Chroma(plane, j), Chroma(plane, j + 1), FlagRow(plane, j), pairs_);
  }

  template <class Source>
  void Emit(int32_t r, const Source& source) {
    for (int plane = 0; plane < 2; ++plane) Ops::Chroma(source(plane), Samples(plane), pairs_);
    out_.Row(r, At(a_.y, r * a_.yPitch), Samples(0), Samples(1), a_.width);
  }

  void Copied(int32_t r, int32_t row) {
    Emit(r, [&](int plane) { return ChromaSource{nullptr, nullptr, Chroma(plane, row), nullptr, 0, 0, nullptr, nullptr, 0, 0}; });
  }
  void Fixed(int32_t r, Term t) {
    Emit(r, [&](int plane) {
      return ChromaSource{nullptr, nullptr, Chroma(plane, t.row0), Chroma(plane, t.row1), t.weight0, t.weight1,
                          nullptr, nullptr, 0, 0};
    });
  }
  void Rule(int32_t r, int32_t flag0, int32_t flag1, Term interlaced, Term progressive) {
    Emit(r, [&](int plane) {
      return ChromaSource{FlagRow(plane, flag0),           FlagRow(plane, flag1),
                          Chroma(plane, interlaced.row0),  Chroma(plane, interlaced.row1),
                          interlaced.weight0,              interlaced.weight1,
                          Chroma(plane, progressive.row0), Chroma(plane, progressive.row1),
                          progressive.weight0,             progressive.weight1};
    });
  }

  const Planar420Args& a_;
  uint8_t* const scratch_;
  const int32_t stride_;
  const int32_t pairs_;
  const Out out_;
};

// The up-sampled rows converted to RGB32 by the level's Ops::YuvRow(y, cb, cr, out, width, tables).
template <class Ops>
struct RgbRows {
  uint8_t* dst;
  int64_t pitch;
  const YuvToRgbTables* tables;
  void Row(int32_t r, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int32_t width) const {
    Ops::YuvRow(y, cb, cr, At(dst, r * pitch), width, *tables);
  }
};

template <class Ops>
void Planar420ToRgb(const Planar420Args& a, int32_t first, int32_t end, uint8_t* scratch, int32_t stride,
                    const YuvToRgbTables& tables) {
  Planar420Walk<Ops, RgbRows<Ops>>(a, scratch, stride, RgbRows<Ops>{a.dst, a.dstPitch, &tables}).Run(first, end);
}

// Ops::Comb(x, u, d, map, width, threshold) writes one map row, Ops::Diff(p,
// q, out, width) one difference row; a level may give Ops::CombBetween(x, u,
// d, map, diffUp, diffDown, width, threshold), which also writes the
// differences of x from u and from d.
template <class Ops>
void CombDifference(const CombArgs& a, int32_t first, int32_t end) {
  const int32_t f = a.fieldRows, w = a.width;
  const auto fieldA = [&](int32_t i) { return At(a.a, 2 * i * a.aPitch); };
  const auto fieldB = [&](int32_t i) { return At(a.b, 2 * i * a.bPitch); };
  const auto mapRow = [&](int32_t k) { return At(a.map, k * a.mapStride); };
  const auto diffRow = [&](int32_t k) { return At(a.diff, k * a.diffPitch); };
  for (int32_t i = first; i < end; ++i) {
    // Frame row 2i (field A) between the field-B rows around it, and the row differences on either side of it.
    if (i == 0) {
      std::memset(mapRow(0), 0, static_cast<size_t>(w));
      Ops::Diff(fieldA(i), fieldB(i), diffRow(2 * i), w);
    } else if constexpr (requires { Ops::CombBetween; }) {
      Ops::CombBetween(fieldA(i), fieldB(i - 1), fieldB(i), mapRow(2 * i), diffRow(2 * i - 1), diffRow(2 * i), w,
                       a.threshold);
    } else {
      Ops::Comb(fieldA(i), fieldB(i - 1), fieldB(i), mapRow(2 * i), w, a.threshold);
      Ops::Diff(fieldA(i), fieldB(i - 1), diffRow(2 * i - 1), w);
      Ops::Diff(fieldA(i), fieldB(i), diffRow(2 * i), w);
    }
    // Frame row 2i + 1 (field B) between the field-A rows around it.
    if (i == f - 1) std::memset(mapRow(2 * i + 1), 0, static_cast<size_t>(w));
    else Ops::Comb(fieldB(i), fieldA(i), fieldA(i + 1), mapRow(2 * i + 1), w, a.threshold);
  }
  if (end == f) std::memcpy(diffRow(2 * f - 1), diffRow(2 * f - 2), static_cast<size_t>(4 * w));
}

// Ops::Sum(d0, d1, m0, m1, width, masked0, masked1) sums the two rows of field
// row i and, when masked0 is not null, writes the masked rows.
template <class Ops>
CombSums MapSum(const MapSumArgs& a, int32_t first, int32_t end) {
  CombSums sums{0, 0};
  for (int32_t i = first; i < end; ++i) {
    const CombSums s = Ops::Sum(At(a.diff, 2 * i * a.diffPitch), At(a.diff, (2 * i + 1) * a.diffPitch),
                                At(a.map, 2 * i * a.mapStride), At(a.map, (2 * i + 1) * a.mapStride), a.width,
                                nullptr, nullptr);
    sums.differenceTotal += s.differenceTotal;
    sums.combSum += s.combSum;
  }
  return sums;
}

// A level's Ops::SumCount(d0, d1, m0, m1, width, masked0, masked1, counts)
// does the same and counts the columns into the histogram on the way; without
// it the rows are counted after their sums.
template <class Ops>
CombSums MapSumHistogram(const MapSumArgs& a, int32_t first, int32_t end, uint32_t* histogram) {
  CombSums sums{0, 0};
  ColourPairCounts counts;
  for (int32_t i = first; i < end; ++i) {
    const uint8_t* d0 = At(a.diff, 2 * i * a.diffPitch);
    const uint8_t* d1 = At(a.diff, (2 * i + 1) * a.diffPitch);
    const uint8_t* m0 = At(a.map, 2 * i * a.mapStride);
    const uint8_t* m1 = At(a.map, (2 * i + 1) * a.mapStride);
    uint8_t* masked0 = At(a.masked, 2 * i * a.maskedPitch);
    uint8_t* masked1 = At(a.masked, (2 * i + 1) * a.maskedPitch);
    CombSums s;
    if constexpr (requires { Ops::SumCount; }) {
      s = Ops::SumCount(d0, d1, m0, m1, a.width, masked0, masked1, counts);
    } else {
      s = Ops::Sum(d0, d1, m0, m1, a.width, masked0, masked1);
      for (int32_t x = 0; x < a.width; ++x) counts.Column(d0 + 4 * x, d1 + 4 * x);
    }
    sums.differenceTotal += s.differenceTotal;
    sums.combSum += s.combSum;
  }
  counts.AddTo(histogram);
  return sums;
}

// Ops::Sad(x, y, width) of one row.
template <class Ops>
uint32_t FieldSad(const uint8_t* x, int64_t xPitch, const uint8_t* y, int64_t yPitch, int32_t width, int32_t first,
                  int32_t end) {
  uint32_t sum = 0;
  for (int32_t i = first; i < end; ++i) sum += Ops::Sad(At(x, 2 * i * xPitch), At(y, 2 * i * yPitch), width);
  return sum;
}

// --- The comb-map filter's walks over rows and column chunks, the plain
// members' definition of the filter (the 16-byte levels sweep each row in a
// walk of their own), from row operations each over n entries from index 0:
// Ops::ColumnSums(rows, x, column, n) the wrapping byte sums of the five rows
// at columns x to x + n - 1; Ops::Keep(column, centre, work, n) the keep test
// of points whose window column sums start at column; Ops::OrRow(column,
// work, n); Ops::Mark(column, map, n) the grow test. The rules below work from
// entry i on.
constexpr int32_t kMapChunk = 256;

inline void ColumnSumsFrom(const uint8_t* const* rows, int32_t x, uint8_t* column, int32_t i, int32_t n) {
  for (; i < n; ++i)
    column[i] = static_cast<uint8_t>(rows[0][x + i] + rows[1][x + i] + rows[2][x + i] + rows[3][x + i] + rows[4][x + i]);
}
inline void KeepFrom(const uint8_t* column, const uint8_t* centre, uint8_t* work, int32_t i, int32_t n) {
  for (; i < n; ++i) {
    const uint8_t* c = column + i;
    const int sum = c[0] + c[1] + c[2] + c[3] + c[4];
    work[i] = (centre[i] == 1 && sum > 9) ? 1 : 0;
  }
}
inline void OrRowFrom(uint8_t* column, const uint8_t* work, int32_t i, int32_t n) {
  for (; i < n; ++i) column[i] |= work[i];
}
inline void MarkFrom(const uint8_t* column, uint8_t* map, int32_t i, int32_t n) {
  for (; i < n; ++i) {
    const uint8_t* c = column + i;
    map[i] = (c[0] | c[1] | c[2] | c[3]) != 0 ? 1 : 0;
  }
}

struct PlainMapRows {
  static void ColumnSums(const uint8_t* const* rows, int32_t x, uint8_t* column, int32_t n) {
    ColumnSumsFrom(rows, x, column, 0, n);
  }
  static void Keep(const uint8_t* column, const uint8_t* centre, uint8_t* work, int32_t n) {
    KeepFrom(column, centre, work, 0, n);
  }
  static void OrRow(uint8_t* column, const uint8_t* work, int32_t n) { OrRowFrom(column, work, 0, n); }
  static void Mark(const uint8_t* column, uint8_t* map, int32_t n) { MarkFrom(column, map, 0, n); }
};

// Each row of a step's output, cleared over its whole stride, to row(y, out).
template <class Row>
void ClearedRows(uint8_t* out, int64_t stride, int32_t first, int32_t end, Row&& row) {
  for (int32_t y = first; y < end; ++y) {
    std::memset(At(out, y * stride), 0, static_cast<size_t>(stride));
    row(y, At(out, y * stride));
  }
}

template <class Ops>
void KeepCombPoints(const MapFilterArgs& a, int32_t first, int32_t end) {
  const int32_t w = a.width, h = a.rows;
  ClearedRows(a.work, a.stride, first, end, [&](int32_t y, uint8_t* work) {
    if (y < 2 || y >= h - 2 || w < 5) return;
    const uint8_t* rows[5];
    for (int k = 0; k < 5; ++k) rows[k] = At(a.map, (y - 2 + k) * a.stride);
    // Kept columns 2 .. w - 3; the window of x reads columns x - 2 .. x + 2.
    for (int32_t x0 = 2; x0 < w - 2; x0 += kMapChunk) {
      const int32_t x1 = x0 + kMapChunk < w - 2 ? x0 + kMapChunk : w - 2;
      uint8_t column[kMapChunk + 4];
      Ops::ColumnSums(rows, x0 - 2, column, x1 - x0 + 4);
      Ops::Keep(column, rows[2] + x0, work + x0, x1 - x0);
    }
  });
}

template <class Ops>
void GrowCombPoints(const MapFilterArgs& a, int32_t first, int32_t end) {
  const int32_t w = a.width, h = a.rows;
  ClearedRows(a.map, a.stride, first, end, [&](int32_t y, uint8_t* map) {
    const int32_t top = y - 2 > 0 ? y - 2 : 0, bottom = y + 2 < h - 1 ? y + 2 : h - 1;
    // A point marks columns x - 1 .. x + 2: column x is marked from points x -
    // 2 .. x + 1, and entry k of the chunk's row is column x0 - 2 + k.
    for (int32_t x0 = 0; x0 < w; x0 += kMapChunk) {
      const int32_t x1 = x0 + kMapChunk < w ? x0 + kMapChunk : w;
      const int32_t from = x0 - 2 > 0 ? x0 - 2 : 0, to = x1 + 1 < w ? x1 + 1 : w;
      uint8_t column[kMapChunk + 3] = {};
      for (int32_t yy = top; yy <= bottom; ++yy)
        Ops::OrRow(column + (from - x0 + 2), At(a.work, yy * a.stride) + from, to - from);
      Ops::Mark(column, map + x0, x1 - x0);
    }
  });
}

}  // namespace
}  // namespace ivtc::forms

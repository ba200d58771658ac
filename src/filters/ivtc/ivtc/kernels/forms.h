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

// Ops::Row<L>(src, dst, pairs, tables) converts one row.
template <class Ops, int L>
void PackedToRgb(const uint8_t* src, int64_t srcPitch, uint8_t* dst, int64_t dstPitch, int32_t width, int32_t rows,
                 const YuvToRgbTables& tables) {
  const int32_t pairs = (width + 1) / 2;
  for (int32_t r = 0; r < rows; ++r)
    Ops::template Row<L>(At(src, r * srcPitch), At(dst, r * dstPitch), pairs, tables);
}

// Ops::Comb(x, u, d, map, width, threshold) writes one map row, Ops::Diff(p,
// q, out, width) one difference row.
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
    } else {
      Ops::Comb(fieldA(i), fieldB(i - 1), fieldB(i), mapRow(2 * i), w, a.threshold);
      Ops::Diff(fieldA(i), fieldB(i - 1), diffRow(2 * i - 1), w);
    }
    Ops::Diff(fieldA(i), fieldB(i), diffRow(2 * i), w);
    // Frame row 2i + 1 (field B) between the field-A rows around it.
    if (i == f - 1) std::memset(mapRow(2 * i + 1), 0, static_cast<size_t>(w));
    else Ops::Comb(fieldB(i), fieldA(i), fieldA(i + 1), mapRow(2 * i + 1), w, a.threshold);
  }
  if (end == f) std::memcpy(diffRow(2 * f - 1), diffRow(2 * f - 2), static_cast<size_t>(4 * w));
}

// Every colour byte of a row, each byte position into a histogram of its own,
// so that neighbouring bytes of one value do not wait on each other's counts.
inline void CountColourBytes(const uint8_t* row, int32_t width, uint32_t (&counts)[3][256]) {
  for (int32_t x = 0; x < width; ++x) {
    const uint8_t* p = row + 4 * x;
    ++counts[0][p[0]];
    ++counts[1][p[1]];
    ++counts[2][p[2]];
  }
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

template <class Ops>
CombSums MapSumHistogram(const MapSumArgs& a, int32_t first, int32_t end, uint32_t* histogram) {
  CombSums sums{0, 0};
  uint32_t counts[3][256] = {};
  for (int32_t i = first; i < end; ++i) {
    const uint8_t* d0 = At(a.diff, 2 * i * a.diffPitch);
    const uint8_t* d1 = At(a.diff, (2 * i + 1) * a.diffPitch);
    const CombSums s = Ops::Sum(d0, d1, At(a.map, 2 * i * a.mapStride), At(a.map, (2 * i + 1) * a.mapStride),
                                a.width, At(a.masked, 2 * i * a.maskedPitch),
                                At(a.masked, (2 * i + 1) * a.maskedPitch));
    sums.differenceTotal += s.differenceTotal;
    sums.combSum += s.combSum;
    CountColourBytes(d0, a.width, counts);
    CountColourBytes(d1, a.width, counts);
  }
  for (int v = 0; v < 256; ++v) histogram[v] += counts[0][v] + counts[1][v] + counts[2][v];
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

}  // namespace
}  // namespace ivtc::forms

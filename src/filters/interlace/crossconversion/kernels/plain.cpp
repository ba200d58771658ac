/*
 * Rebuilds the five inner luma rows of each six-row group one sample at a time, and walks a plane
 * around whichever group kernel it is given. CorrectPlane copies the rows that stay and passes
 * each group to the kernel, with CorrectionGroupCount setting how far the groups reach. The table
 * kernel needs args.tables filled by BuildCrossConversionTables first; the weights kernel does
 * not. A group also reads rows of its neighbours, so source and destination must be separate
 * buffers.
 */
#include <algorithm>
#include <cmath>

#include "filters/interlace/crossconversion/kernels/kernels.h"
#include "frame/row_helpers.h"

namespace ccc {
namespace {

// A sixth of the numerator with 6 fraction bits, rounded to nearest; floor, unlike a bare cast,
// also holds for negative numerators. Sixths(15) = floor(160.5) = 160, where the integer weight
// gives 3 * 53 = 159.
int16_t Sixths(double numerator) { return static_cast<int16_t>(std::floor(numerator * 64.0 / 6.0 + 0.5)); }

uint8_t Clamp(int v, const CorrectionArgs& a) { return static_cast<uint8_t>(std::clamp<int>(v, a.low, a.high)); }

}  // namespace

void BuildCrossConversionTables(CrossConversionTables& t) {
  for (int v = 0; v < 256; ++v) {
    t.t0[v] = static_cast<int16_t>(3 * v);
    t.t1[v] = Sixths(v * 5.0);
    t.t2[v] = Sixths(v);
    t.t3[v] = Sixths(v + v);
  }
  for (int m = -127; m <= 383; ++m) t.t4[m + 127] = Sixths(m + m);
}

namespace {

// Sample by sample with the tables; Step is the byte distance of luma samples.
template <int Step>
void GroupByTables(const uint8_t* __restrict src, uint8_t* __restrict dst, int64_t sp, int64_t dp, int32_t count,
                   const CrossConversionTables& __restrict t, const CorrectionArgs& a) {
  const int low = a.low, high = a.high;
  const auto clamp = [&](int v) { return static_cast<uint8_t>(v < low ? low : (v > high ? high : v)); };
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* s = src + static_cast<int64_t>(i) * Step;
    uint8_t* d = dst + static_cast<int64_t>(i) * Step;
    const int lm1 = s[-sp], l0 = s[0], l1 = s[sp], l2 = s[2 * sp], l4 = s[4 * sp], l5 = s[5 * sp],
              l6 = s[6 * sp], l7 = s[7 * sp];
    // M lies in -127..383 for 8-bit samples, the span of t4.
    const int m = (t.t0[l2] + t.t0[l4] - l0 - l6 + 2) >> 2;
    // Shared by rows g+1 and g+2: 5/6 of row g+1 less 1/6 of row g-1. Adding 2/6 of row g or of M
    // brings the weights to one: a flat 100 gives (5333 - 1067 + 2133 + 32) >> 6 = 100.
    const int16_t b = static_cast<int16_t>(t.t1[l1] - t.t2[lm1]);
    const int16_t above = static_cast<int16_t>(t.t1[l5] - t.t2[l7]);
    const int tm = t.t4[m + 127];
    d[dp] = clamp((t.t3[l0] + b + 32) >> 6);
    d[2 * dp] = clamp((tm + b + 32) >> 6);
    d[3 * dp] = clamp(m);
    d[4 * dp] = clamp((tm + above + 32) >> 6);
    d[5 * dp] = clamp((t.t3[l6] + above + 32) >> 6);
  }
}

}  // namespace

void CorrectGroup_u8_plain(const uint8_t* src, int64_t sp, uint8_t* dst, int64_t dp, const CorrectionArgs& a,
                           int32_t count, int32_t groups) {
  for (int32_t g = 0; g < groups; ++g, src += 6 * sp, dst += 6 * dp) {
    if (a.step == 1)
      GroupByTables<1>(src, dst, sp, dp, count, *a.tables, a);
    else
      GroupByTables<2>(src, dst, sp, dp, count, *a.tables, a);
  }
}

void CorrectGroup_u8_weights(const uint8_t* src, int64_t sp, uint8_t* dst, int64_t dp, const CorrectionArgs& a,
                             int32_t count, int32_t groups) {
  for (int32_t g = 0; g < groups; ++g, src += 6 * sp, dst += 6 * dp) {
    for (int32_t i = 0; i < count; ++i) {
      const uint8_t* s = src + static_cast<int64_t>(i) * a.step;
      uint8_t* d = dst + static_cast<int64_t>(i) * a.step;
      const int lm1 = s[-sp], l0 = s[0], l1 = s[sp], l2 = s[2 * sp], l4 = s[4 * sp], l5 = s[5 * sp],
                l6 = s[6 * sp], l7 = s[7 * sp];
      const int m = (3 * l2 + 3 * l4 - l0 - l6 + 2) >> 2;
      // 53 - 11 + 22 = 64, so a flat area keeps its value exactly despite the rounded weights.
      const int b = 53 * l1 - 11 * lm1;
      const int above = 53 * l5 - 11 * l7;
      d[dp] = Clamp((22 * l0 + b + 32) >> 6, a);
      d[2 * dp] = Clamp((22 * m + b + 32) >> 6, a);
      d[3 * dp] = Clamp(m, a);
      d[4 * dp] = Clamp((22 * m + above + 32) >> 6, a);
      d[5 * dp] = Clamp((22 * l6 + above + 32) >> 6, a);
    }
  }
}

// The last group reads up to its row g+7, which must be below rows. For 1080 rows at phase 0: 1066
// / 6 + 1 = 178 groups, the last starting at row 1068 and reading to 1075. Without the test for
// 14, division truncating towards zero would report one group for a sum of 9 to 13.
int32_t CorrectionGroupCount(int32_t rows, int32_t phase) {
  return rows + phase >= 14 ? (rows + phase - 14) / 6 + 1 : 0;
}

void CorrectPlane(const uint8_t* src, uint8_t* dst, int64_t sp, int64_t dp, int32_t rowBytes, int32_t rows,
                  int32_t phase, int32_t count, int32_t lumaOffset, CorrectGroupKernel kernel,
                  const CorrectionArgs& args) {
  const int32_t groups = CorrectionGroupCount(rows, phase);
  // Phase must be at most 5: the first group reads the row above it, so it cannot start at row 0.
  const int32_t first = 6 - phase;
  const int32_t end = first + 6 * groups;
  // Packed rows carry their chroma: the whole group is copied before its luma is rebuilt.
  const int32_t copied = args.step != 1 ? 6 : 1;
  // Group by group, so that the rows the kernel rewrites are still in the cache from their copy.
  int32_t y = 0;
  while (y < rows) {
    if (y < first || y >= end) {
      CopyPlane(src + sp * y, sp, dst + dp * y, dp, rowBytes, 1);
      ++y;
      continue;
    }
    CopyPlane(src + sp * y, sp, dst + dp * y, dp, rowBytes, copied);
    kernel(src + sp * y + lumaOffset, sp, dst + dp * y + lumaOffset, dp, args, count, 1);
    y += 6;
  }
}

}  // namespace ccc

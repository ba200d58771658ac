#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "filters/spatial/chromashift/kernels/kernels.h"
#include "filters/spatial/chromashift/kernels/pixels.h"
#include "frame/row_helpers.h"

namespace cshift {
namespace {

// The lowest-addressed byte of `count` rows from row `first` on.
const uint8_t* LowestRow(const uint8_t* plane, int64_t pitch, int32_t first, int32_t count) {
  return plane + pitch * (pitch < 0 ? first + count - 1 : first);
}

void FillRows(uint8_t* plane, int64_t pitch, int32_t width, int32_t first, int32_t count, uint8_t fill) {
  for (int32_t r = first; r < first + count; ++r) std::memset(plane + pitch * r, fill, static_cast<size_t>(width));
}

// Rows `from` .. `from` + count - 1 of src onto rows `to` ... of dst. Within one
// plane rows never overlap one another, so the order only has to read each row
// before it is overwritten; rows without gaps between them go as one block.
void MoveRows(const uint8_t* src, int64_t sp, uint8_t* dst, int64_t dp, int32_t width, int32_t from, int32_t to,
              int32_t count) {
  const bool inPlace = src == dst && sp == dp;
  if (inPlace && (sp == width || sp == -int64_t{width})) {
    std::memmove(const_cast<uint8_t*>(LowestRow(dst, dp, to, count)), LowestRow(src, sp, from, count),
                 static_cast<size_t>(width) * static_cast<size_t>(count));
    return;
  }
  const bool upward = !inPlace || to < from;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t r = upward ? i : count - 1 - i;
    std::memmove(dst + dp * (to + r), src + sp * (from + r), static_cast<size_t>(width));
  }
}

double Entry(double v) { return std::floor(32.0 * v + 0.5); }
double EntryWithConstant(double v) { return std::floor(32.0 * v + 16.0 + 0.5); }

int16_t ToTable(double v) {
  constexpr double lo = std::numeric_limits<int16_t>::min(), hi = std::numeric_limits<int16_t>::max();
  return static_cast<int16_t>(v < lo ? lo : (v > hi ? hi : v));
}

// Each row's samples k along, to the left or the right, the fill coming in behind.
void ShiftAcross(const uint8_t* src, int64_t sp, uint8_t* dst, int64_t dp, const ShiftParams& p, int32_t width,
                 int32_t rows, bool left) {
  if (p.k <= 0 || p.k >= width) return CopyPlane(src, sp, dst, dp, width, rows);
  const size_t kept = static_cast<size_t>(width - p.k), k = static_cast<size_t>(p.k);
  for (int32_t r = 0; r < rows; ++r) {
    uint8_t* row = dst + dp * r;
    const uint8_t* from = src + sp * r;
    std::memmove(left ? row : row + k, left ? from + k : from, kept);
    std::memset(left ? row + kept : row, p.fill, k);
  }
}

}  // namespace

void ShiftLeft(const uint8_t* src, int64_t sp, uint8_t* dst, int64_t dp, const ShiftParams& p, int32_t width,
               int32_t rows) {
  ShiftAcross(src, sp, dst, dp, p, width, rows, true);
}

void ShiftRight(const uint8_t* src, int64_t sp, uint8_t* dst, int64_t dp, const ShiftParams& p, int32_t width,
                int32_t rows) {
  ShiftAcross(src, sp, dst, dp, p, width, rows, false);
}

void ShiftUp(const uint8_t* src, int64_t sp, uint8_t* dst, int64_t dp, const ShiftParams& p, int32_t width,
             int32_t rows) {
  if (p.k <= 0 || p.k >= rows || width <= 0) return CopyPlane(src, sp, dst, dp, width, rows);
  MoveRows(src, sp, dst, dp, width, p.k, 0, rows - p.k);
  FillRows(dst, dp, width, rows - p.k, p.k, p.fill);
}

void ShiftDown(const uint8_t* src, int64_t sp, uint8_t* dst, int64_t dp, const ShiftParams& p, int32_t width,
               int32_t rows) {
  if (p.k <= 0 || p.k >= rows || width <= 0) return CopyPlane(src, sp, dst, dp, width, rows);
  MoveRows(src, sp, dst, dp, width, 0, p.k, rows - p.k);
  FillRows(dst, dp, width, 0, p.k, p.fill);
}

void MovePlane(const uint8_t* src, int64_t sp, uint8_t* dst, int64_t dp, const MoveParams& p, int32_t width,
               int32_t rows) {
  if (p.dx >= 0)
    ShiftRight(src, sp, dst, dp, {p.dx, p.fill}, width, rows);
  else
    ShiftLeft(src, sp, dst, dp, {-p.dx, p.fill}, width, rows);
  if (p.dy >= 0)
    ShiftDown(dst, dp, dst, dp, {p.dy, p.fill}, width, rows);
  else
    ShiftUp(dst, dp, dst, dp, {-p.dy, p.fill}, width, rows);
}

void BuildConversionTables(const ImageSide& s, ConversionTables& out) {
  const double ys = s.scaleY, cs = s.scaleCb, crs = s.scaleCr;
  const LumaWeights& k = s.weights;
  for (int i = 0; i < 256; ++i) {
    const double v = i;
    const double e[kTables] = {
        EntryWithConstant(v * k.kr * ys + s.offsetY), Entry(v * k.kg * ys), Entry(v * k.kb * ys),
        EntryWithConstant(v * s.cbFromR * cs + s.offsetCb), Entry(v * s.cbFromG * cs), Entry(v * s.cbFromB * cs),
        EntryWithConstant(v * s.crFromR * crs + s.offsetCr), Entry(v * s.crFromG * crs), Entry(v * s.crFromB * crs),
        EntryWithConstant(v / ys + s.offsetR), Entry(v * s.rFromCr / crs),
        EntryWithConstant(v / ys + s.offsetG), Entry(v * s.gFromCb / cs), Entry(v * s.gFromCr / crs),
        EntryWithConstant(v / ys + s.offsetB), Entry(v * s.bFromCb / cs)};
    for (int t = 0; t < kTables; ++t) out.t[t][i] = ToTable(e[t]);
  }
  out.linearExact = true;
  for (int t = 0; t < kTables; ++t) out.linearExact = FitLinear(out.t[t], out.linear[t]) && out.linearExact;
}

bool FitLinear(const int16_t (&table)[256], LinearTerm& out) { return linearfit::Fit(table, out); }

void UnpackXrgb_u8_plain(const uint8_t* src, int64_t srcPitch, uint8_t* y, int64_t planePitch, const XrgbParams& p,
                         int32_t width, int32_t rows) {
  for (int32_t r = 0; r < rows; ++r) {
    const uint8_t* s = src + srcPitch * r;
    const int64_t o = planePitch * r;
    for (int32_t x = 0; x < width; ++x) UnpackPixel(s + 4 * x, y + o + x, p.cb + o + x, p.cr + o + x, p);
  }
}

void PackXrgb_u8_plain(const uint8_t* y, int64_t planePitch, uint8_t* dst, int64_t dstPitch, const XrgbParams& p,
                       int32_t width, int32_t rows) {
  for (int32_t r = 0; r < rows; ++r) {
    uint8_t* d = dst + dstPitch * r;
    const int64_t o = planePitch * r;
    for (int32_t x = 0; x < width; ++x) PackPixel(y[o + x], p.cb[o + x], p.cr[o + x], d + 4 * x, p);
  }
}

PackedKernels SelectPacked(const CpuCaps& caps) {
  const packed422::SplitMerge both = packed422::SelectSplitMerge(caps);
  switch (caps.Best(CpuLevel::Avx2)) {
    case CpuLevel::Avx2:
      return {both.split, both.merge, &MovePackedAcross_u8_avx2};
    case CpuLevel::Avx:
    case CpuLevel::Sse41:
    case CpuLevel::Sse2:
      return {both.split, both.merge, &MovePackedAcross_u8_sse2};
    case CpuLevel::Plain:
      break;
  }
  return {both.split, both.merge, nullptr};
}

XrgbKernels SelectXrgb(const CpuCaps& caps, const ConversionTables& tables) {
  if (tables.linearExact) {
    switch (caps.Best(CpuLevel::Avx2)) {
      case CpuLevel::Avx2:
        return {&UnpackXrgb_u8_avx2, &PackXrgb_u8_avx2};
      case CpuLevel::Avx:
      case CpuLevel::Sse41:
        return {&UnpackXrgb_u8_sse41, &PackXrgb_u8_sse41};
      case CpuLevel::Sse2:
      case CpuLevel::Plain:
        break;
    }
  }
  return {&UnpackXrgb_u8_plain, &PackXrgb_u8_plain};
}

}  // namespace cshift

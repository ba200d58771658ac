#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "filters/spatial/chromashift/kernels/kernels.h"
#include "filters/spatial/chromashift/kernels/pixels.h"

namespace cshift {
namespace {

// The lowest-addressed byte of `count` rows from row `first` on.
uint8_t* LowestRow(uint8_t* plane, int64_t pitch, int32_t first, int32_t count) {
  return plane + pitch * (pitch < 0 ? first + count - 1 : first);
}

void FillRows(uint8_t* plane, int64_t pitch, int32_t width, int32_t first, int32_t count, uint8_t fill) {
  for (int32_t r = first; r < first + count; ++r) std::memset(plane + pitch * r, fill, static_cast<size_t>(width));
}

// Rows `from` .. `from` + count - 1 onto rows `to` ...; rows of a plane never
// overlap one another, so the order only has to read each row before it is
// overwritten. Rows without gaps between them go as one block.
void MoveRows(uint8_t* plane, int64_t pitch, int32_t width, int32_t from, int32_t to, int32_t count) {
  if (pitch == width || pitch == -int64_t{width}) {
    std::memmove(LowestRow(plane, pitch, to, count), LowestRow(plane, pitch, from, count),
                 static_cast<size_t>(width) * static_cast<size_t>(count));
    return;
  }
  if (to < from) {
    for (int32_t r = 0; r < count; ++r)
      std::memcpy(plane + pitch * (to + r), plane + pitch * (from + r), static_cast<size_t>(width));
  } else {
    for (int32_t r = count - 1; r >= 0; --r)
      std::memcpy(plane + pitch * (to + r), plane + pitch * (from + r), static_cast<size_t>(width));
  }
}

double Entry(double v) { return std::floor(32.0 * v + 0.5); }
double EntryWithConstant(double v) { return std::floor(32.0 * v + 16.0 + 0.5); }

int16_t ToTable(double v) {
  constexpr double lo = std::numeric_limits<int16_t>::min(), hi = std::numeric_limits<int16_t>::max();
  return static_cast<int16_t>(v < lo ? lo : (v > hi ? hi : v));
}

}  // namespace

void ShiftLeft(uint8_t* plane, int64_t pitch, int32_t width, int32_t rows, int32_t k, uint8_t fill) {
  if (k <= 0 || k >= width) return;
  const size_t kept = static_cast<size_t>(width - k);
  for (int32_t r = 0; r < rows; ++r) {
    uint8_t* row = plane + pitch * r;
    std::memmove(row, row + k, kept);
    std::memset(row + kept, fill, static_cast<size_t>(k));
  }
}

void ShiftRight(uint8_t* plane, int64_t pitch, int32_t width, int32_t rows, int32_t k, uint8_t fill) {
  if (k <= 0 || k >= width) return;
  const size_t kept = static_cast<size_t>(width - k);
  for (int32_t r = 0; r < rows; ++r) {
    uint8_t* row = plane + pitch * r;
    std::memmove(row + k, row, kept);
    std::memset(row, fill, static_cast<size_t>(k));
  }
}

void ShiftUp(uint8_t* plane, int64_t pitch, int32_t width, int32_t rows, int32_t k, uint8_t fill) {
  if (k <= 0 || k >= rows || width <= 0) return;
  MoveRows(plane, pitch, width, k, 0, rows - k);
  FillRows(plane, pitch, width, rows - k, k, fill);
}

void ShiftDown(uint8_t* plane, int64_t pitch, int32_t width, int32_t rows, int32_t k, uint8_t fill) {
  if (k <= 0 || k >= rows || width <= 0) return;
  MoveRows(plane, pitch, width, 0, k, rows - k);
  FillRows(plane, pitch, width, 0, k, fill);
}

void MovePlane(uint8_t* plane, int64_t pitch, int32_t width, int32_t rows, int32_t dx, int32_t dy, uint8_t fill) {
  if (dx > 0) ShiftRight(plane, pitch, width, rows, dx, fill);
  if (dx < 0) ShiftLeft(plane, pitch, width, rows, -dx, fill);
  if (dy > 0) ShiftDown(plane, pitch, width, rows, dy, fill);
  if (dy < 0) ShiftUp(plane, pitch, width, rows, -dy, fill);
}

void SplitPacked_u8_plain(const uint8_t* src, int64_t srcPitch, int32_t pairs, int32_t rows, int32_t lumaOffset, uint8_t* y,
                 int64_t yPitch, uint8_t* cb, uint8_t* cr, int64_t chromaPitch) {
  const int32_t l = lumaOffset, c = 1 - lumaOffset;
  for (int32_t r = 0; r < rows; ++r) {
    const uint8_t* s = src + srcPitch * r;
    uint8_t* yr = y + yPitch * r;
    uint8_t* br = cb + chromaPitch * r;
    uint8_t* rr = cr + chromaPitch * r;
    for (int32_t p = 0; p < pairs; ++p, s += 4) {
      yr[2 * p] = s[l];
      yr[2 * p + 1] = s[l + 2];
      br[p] = s[c];
      rr[p] = s[c + 2];
    }
  }
}

void MergePacked_u8_plain(const uint8_t* y, int64_t yPitch, const uint8_t* cb, const uint8_t* cr, int64_t chromaPitch,
                 uint8_t* dst, int64_t dstPitch, int32_t pairs, int32_t rows, int32_t lumaOffset) {
  const int32_t l = lumaOffset, c = 1 - lumaOffset;
  for (int32_t r = 0; r < rows; ++r) {
    uint8_t* d = dst + dstPitch * r;
    const uint8_t* yr = y + yPitch * r;
    const uint8_t* br = cb + chromaPitch * r;
    const uint8_t* rr = cr + chromaPitch * r;
    for (int32_t p = 0; p < pairs; ++p, d += 4) {
      d[l] = yr[2 * p];
      d[l + 2] = yr[2 * p + 1];
      d[c] = br[p];
      d[c + 2] = rr[p];
    }
  }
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

bool FitLinear(const int16_t (&table)[256], LinearTerm& out) {
  constexpr int64_t one = int64_t{1} << kLinearShift;
  // Each pair of entries bounds the slope: T[j] - T[i] - 1 < a (j - i) / 2^S < T[j] - T[i] + 1.
  int64_t lo = std::numeric_limits<int64_t>::min(), hi = std::numeric_limits<int64_t>::max();
  for (int i = 0; i < 256; ++i) {
    for (int j = i + 1; j < 256; ++j) {
      const int64_t d = j - i, diff = int64_t{table[j]} - table[i];
      const int64_t low = (diff - 1) * one + 1, high = (diff + 1) * one - 1;
      // ceil(low / d) and floor(high / d) for either sign.
      const int64_t cl = low >= 0 ? (low + d - 1) / d : -((-low) / d);
      const int64_t fh = high >= 0 ? high / d : -((-high + d - 1) / d);
      if (cl > lo) lo = cl;
      if (fh < hi) hi = fh;
    }
  }
  for (int64_t a = lo; a <= hi; ++a) {
    int64_t bLo = std::numeric_limits<int64_t>::min(), bHi = std::numeric_limits<int64_t>::max();
    for (int i = 0; i < 256; ++i) {
      bLo = std::max(bLo, int64_t{table[i]} * one - a * i);
      bHi = std::min(bHi, (int64_t{table[i]} + 1) * one - 1 - a * i);
    }
    if (bLo > bHi) continue;
    // Every a * i + b for i in 0..255 must stay a 32-bit value.
    const int64_t b = bLo;
    const int64_t ends[2] = {b, a * 255 + b};
    bool fits = true;
    for (const int64_t v : ends)
      fits = fits && v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
    if (!fits) continue;
    out = LinearTerm{static_cast<int32_t>(a), static_cast<int32_t>(b)};
    return true;
  }
  return false;
}

void UnpackXrgb_u8_plain(const uint8_t* src, int64_t srcPitch, uint8_t* y, uint8_t* cb, uint8_t* cr,
                         int64_t planePitch, int32_t width, int32_t rows, const XrgbArgs& args) {
  for (int32_t r = 0; r < rows; ++r) {
    const uint8_t* s = src + srcPitch * r;
    const int64_t o = planePitch * r;
    for (int32_t x = 0; x < width; ++x) UnpackPixel(s + 4 * x, y + o + x, cb + o + x, cr + o + x, args);
  }
}

void PackXrgb_u8_plain(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int64_t planePitch, uint8_t* dst,
                       int64_t dstPitch, int32_t width, int32_t rows, const XrgbArgs& args) {
  for (int32_t r = 0; r < rows; ++r) {
    uint8_t* d = dst + dstPitch * r;
    const int64_t o = planePitch * r;
    for (int32_t x = 0; x < width; ++x) PackPixel(y[o + x], cb[o + x], cr[o + x], d + 4 * x, args);
  }
}

PackedKernels SelectPacked(const CpuCaps& caps) {
  if (caps.avx2) return {&SplitPacked_u8_sse2, &MergePacked_u8_sse2, &MovePackedAcross_u8_avx2};
  if (caps.sse2) return {&SplitPacked_u8_sse2, &MergePacked_u8_sse2, &MovePackedAcross_u8_sse2};
  return {&SplitPacked_u8_plain, &MergePacked_u8_plain, nullptr};
}

XrgbKernels SelectXrgb(const CpuCaps& caps, const ConversionTables& tables) {
  if (tables.linearExact && caps.avx2) return {&UnpackXrgb_u8_avx2, &PackXrgb_u8_avx2};
  if (tables.linearExact && caps.sse41) return {&UnpackXrgb_u8_sse41, &PackXrgb_u8_sse41};
  return {&UnpackXrgb_u8_plain, &PackXrgb_u8_plain};
}

}  // namespace cshift

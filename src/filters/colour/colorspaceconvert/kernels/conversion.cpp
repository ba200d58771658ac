#include "filters/colour/colorspaceconvert/kernels/kernels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace csc {
namespace {

// Finds q, f and r with T[v] = v * q + floor((v * f + 256 r) / 65536) for
// every v, near the coefficient's own slope (64 k entries per input code).
// Each entry of the tables is k * 64 * v rounded, so the slope's fraction
// taken to 16 bits is within a step or two of a fit; a few neighbours are
// tried besides.
bool FitExact(const int16_t (&t)[256], double k, ExactTerm& term) {
  if (t[0] != 0) return false;
  const double slope = k * 64.0;
  const auto base = static_cast<int64_t>(std::floor(slope));
  for (const int64_t q : {base, base - 1, base + 1}) {
    if (q < -32768 || q > 32767) continue;
    int64_t g[256];
    for (int v = 0; v < 256; ++v) g[v] = t[v] - v * q;
    const auto centre = static_cast<int64_t>(std::llround((slope - static_cast<double>(q)) * 65536.0));
    for (int64_t d = 0; d <= 8; ++d) {
      for (const int64_t f : {centre - d, centre + d}) {
        if (f < 0 || f > 65535) continue;
        // The bias's range, of 65536, then its first multiple of 256.
        int64_t lo = 0, hi = 65535;
        for (int v = 0; v < 256 && lo <= hi; ++v) {
          lo = std::max(lo, g[v] * 65536 - v * f);
          hi = std::min(hi, (g[v] + 1) * 65536 - 1 - v * f);
        }
        const int64_t r = (lo + 255) / 256;
        if (lo > hi || r * 256 > hi) continue;
        bool exact = true;
        for (int v = 0; v < 256 && exact; ++v) exact = v * q + ((((v * 256 * f) >> 16) + r) >> 8) == t[v];
        if (!exact) continue;
        term = {static_cast<int16_t>(q), static_cast<uint16_t>(f), static_cast<uint16_t>(r)};
        return true;
      }
    }
  }
  return false;
}

}  // namespace

void BuildConversion(const colour::YCbCrConversion& coefficients, const colour::SampleRange& outRange,
                     Conversion& c) {
  colour::BuildFixedPointConversion(coefficients, outRange, c.fixed);
  bool simd = true;
  for (int x = 0; x < 3; ++x) {
    int32_t low = c.fixed.o[x], high = c.fixed.o[x];
    for (int y = 0; y < 3; ++y) {
      const int16_t(&t)[256] = c.fixed.t[x][y];
      simd = FitExact(t, coefficients.k[x][y], c.exact[x][y]) && simd;
      int16_t tMin = t[0], tMax = t[0];
      for (int16_t e : t) {
        tMin = std::min(tMin, e);
        tMax = std::max(tMax, e);
      }
      low += tMin;
      high += tMax;
      // The SIMD members leave the luma sample out of the chroma outputs.
      if (x > 0 && y == 0) simd = simd && tMin == 0 && tMax == 0;
    }
    simd = simd && low >= -32768 && high <= 32767;
  }
  c.simd = simd;
  const auto zero = [&](int x, int y) {
    for (int16_t e : c.fixed.t[x][y])
      if (e != 0) return false;
    return true;
  };
  const bool wholeLuma = c.exact[0][0].f == 0;
  const bool noCross = zero(0, 1) && zero(0, 2) && zero(1, 2) && zero(2, 1);
  c.shape = static_cast<uint8_t>((wholeLuma ? 1 : 0) | (noCross ? 2 : 0));
}

}  // namespace csc

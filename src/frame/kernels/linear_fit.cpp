/*
 * Searches for whole numbers a and b whose floored line reproduces a 256-entry table. Fit and
 * Fit16 share one search: slopes are tried from the smallest up, each with the range of b that
 * matches all entries, and a callback picks b and accepts or refuses the pair. The first accepted
 * pair wins; on failure the output stays as it was.
 */
#include "frame/kernels/linear_fit.h"

#include <algorithm>
#include <limits>

namespace linearfit {

namespace {
constexpr int64_t kOne = int64_t{1} << kShift;
}  // namespace

void SlopeWindow(const int16_t* table, int64_t& lo, int64_t& hi) {
  lo = std::numeric_limits<int64_t>::min();
  hi = std::numeric_limits<int64_t>::max();
  for (int i = 0; i < 256; ++i) {
    for (int j = i + 1; j < 256; ++j) {
      const int64_t d = j - i, diff = int64_t{table[j]} - table[i];
      // The + 1 and - 1 make the strict limits inclusive. For T[i] = i the pair 0, 255 is the
      // tightest and leaves slopes 65279 to 65793.
      const int64_t low = (diff - 1) * kOne + 1, high = (diff + 1) * kOne - 1;
      // ceil(low / d) and floor(high / d) for either sign.
      const int64_t cl = low >= 0 ? (low + d - 1) / d : -((-low) / d);
      // Plain division truncates towards zero: -1 / 2 is 0, where the floor needed here is -1.
      const int64_t fh = high >= 0 ? high / d : -((-high + d - 1) / d);
      if (cl > lo) lo = cl;
      if (fh < hi) hi = fh;
    }
  }
}

void InterceptWindow(const int16_t* table, int64_t a, int64_t& lo, int64_t& hi) {
  lo = std::numeric_limits<int64_t>::min();
  hi = std::numeric_limits<int64_t>::max();
  for (int i = 0; i < 256; ++i) {
    lo = std::max(lo, int64_t{table[i]} * kOne - a * i);
    hi = std::min(hi, (int64_t{table[i]} + 1) * kOne - 1 - a * i);
  }
}

namespace {

// The first slope of the table's window, with its non-empty intercept
// window, that `take` turns into a form.
template <class Take>
bool FirstFit(const int16_t* table, Take take) {
  int64_t lo, hi;
  SlopeWindow(table, lo, hi);
  for (int64_t a = lo; a <= hi; ++a) {
    int64_t bLo, bHi;
    InterceptWindow(table, a, bLo, bHi);
    if (bLo <= bHi && take(a, bLo, bHi)) return true;
  }
  return false;
}

}  // namespace

bool Fit(const int16_t* table, Term& out) {
  return FirstFit(table, [&](int64_t a, int64_t bLo, int64_t) {
    // Every a * i + b for i in 0..255 must stay a 32-bit value.
    const int64_t b = bLo;
    // A line has its extremes at its ends, so these two values bound all 256, and a itself fits
    // once they do.
    const int64_t ends[2] = {b, a * 255 + b};
    bool fits = true;
    for (const int64_t v : ends)
      fits = fits && v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
    if (fits) out = Term{static_cast<int32_t>(a), static_cast<int32_t>(b)};
    return fits;
  });
}

// For T[i] = i slope 65279 is refused, its only b being 65535; slope 65280 then takes b = 65280,
// giving q = 0, f = 65280, r = 255, k = 0.
bool Fit16(const int16_t* table, Term16& out) {
  return FirstFit(table, [&](int64_t a, int64_t bLo, int64_t bHi) {
    // The window's first multiple of 256.
    const int64_t b = bLo >= 0 ? (bLo + 255) / 256 * 256 : -((-bLo) / 256 * 256);
    if (b > bHi) return false;
    // Floored quotients keep the remainders non-negative for the unsigned fields: a = -1 gives q =
    // -1 and f = 65535.
    const int64_t q = a >= 0 ? a / kOne : -((-a + kOne - 1) / kOne), k = b >= 0 ? b / kOne : -((-b + kOne - 1) / kOne);
    if (q * 255 < -32768 || q * 255 > 32767 || k < -32768 || k > 32767) return false;
    const Term16 t{static_cast<int16_t>(q), static_cast<uint16_t>(a - q * kOne),
                   static_cast<uint16_t>((b - k * kOne) / 256), static_cast<int16_t>(k)};
    bool same = true;
    for (int v = 0; v < 256 && same; ++v)
      same = v * t.q + t.k + ((((256 * v * int64_t{t.f}) >> 16) + t.r) >> 8) == table[v];
    if (same) out = t;
    return same;
  });
}

}  // namespace linearfit

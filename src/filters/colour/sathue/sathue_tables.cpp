#include <cmath>

#include <algorithm>
#include <climits>
#include <cstring>

#include "filters/colour/sathue/kernels/kernels.h"
#include "filters/colour/sathue/sathue_params.h"
#include "frame/colour/color_matrix.h"

namespace sathue {
namespace {

constexpr double kPi = 3.141592653589793;

int32_t Rnd(double x) { return static_cast<int32_t>(std::floor(x + 0.5)); }
int16_t Sat16(int32_t v) { return static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }
int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

struct RangeRow {
  int32_t low, lumaHigh, chromaHigh;
  double black;      // input black
  double lumaScale, chromaScale;
  double norm;       // of the input chroma
  double outScale;   // of the output chroma
};

RangeRow RowFor(bool full, uint8_t mode) {
  if (!full) return {16, 235, 240, 16, 1, 1, 224, 224};
  switch (mode) {
    case SatHueRange::Input:
      return {16, 235, 240, 0, 219.0 / 255.0, 224.0 / 255.0, 255, 224};
    case SatHueRange::Output:
      return {0, 255, 255, 16, 255.0 / 219.0, 255.0 / 224.0, 224, 255};
    default:
      return {0, 255, 255, 0, 1, 1, 255, 255};
  }
}

// floor(a / b) and ceil(a / b) for b > 0.
int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

// The value the vector kernels compute for v with a form, step by step.
int32_t FormValue(const ByteForm& form, int32_t v) {
  const int64_t h = ((256 * v + form.c) * int64_t{form.f}) >> 16;
  const int64_t sum = static_cast<int16_t>(static_cast<uint16_t>((h + form.d) & 0xFFFF));
  const int64_t y = std::clamp<int64_t>(FloorDiv(sum, int64_t{1} << form.shift), 0, 255);
  return static_cast<int32_t>(std::clamp<int64_t>(y, form.lo, form.hi));
}

}  // namespace

ByteForm ConstantForm(uint8_t value) {
  ByteForm form;
  form.lo = form.hi = value;
  form.exact = true;
  return form;
}

bool FitByteForm(const uint8_t (&t)[256], ByteForm& form) {
  const uint8_t lo = *std::min_element(t, t + 256), hi = *std::max_element(t, t + 256);
  if (lo == hi) {
    form = ConstantForm(lo);
    return true;
  }
  form = ByteForm{};
  // The clamp to the table's own extremes frees the entries at them from one
  // side: one at lo needs a value at most lo, one at hi at least hi. The
  // line's slope, in entries per input code, is bounded by each pair of an
  // entry bounded below (at i) and one bounded above (at j).
  double slopeLo = 0, slopeHi = 256;
  for (int i = 0; i < 256; ++i) {
    if (t[i] == lo) continue;
    for (int j = 0; j < 256; ++j) {
      if (t[j] == hi || j == i) continue;
      if (j > i) slopeHi = std::min(slopeHi, double(t[j] + 1 - t[i]) / (j - i));
      else slopeLo = std::max(slopeLo, double(t[i] - t[j] - 1) / (i - j));
    }
  }
  if (slopeLo >= slopeHi) return false;
  for (int shift = 8; shift >= 2; --shift) {
    const int64_t one = int64_t{1} << (16 + shift);  // a unit of the value, in the sum's steps
    const double scale = std::ldexp(1.0, 8 + shift);
    const int64_t fLo = std::max<int64_t>(0, static_cast<int64_t>(std::floor(slopeLo * scale)));
    const int64_t fHi = std::min<int64_t>(65535, static_cast<int64_t>(std::ceil(slopeHi * scale)));
    if (fLo > fHi) continue;
    const int64_t mid = (fLo + fHi) / 2;
    // From the window's middle outwards; a few hundred slopes at most.
    for (int64_t k = 0; k < 512; ++k) {
      const int64_t f = (k & 1) == 0 ? mid + k / 2 : mid - (k + 1) / 2;
      if (f < fLo || f > fHi) {
        if (mid + k / 2 > fHi && mid - (k + 1) / 2 < fLo) break;
        continue;
      }
      // The sum is (256 f) v + (c f + 65536 d), in steps of 1 / one.
      int64_t bLo = INT64_MIN, bHi = INT64_MAX;
      for (int v = 0; v < 256; ++v) {
        if (t[v] > lo) bLo = std::max(bLo, t[v] * one - 256 * f * v);
        if (t[v] < hi) bHi = std::min(bHi, (t[v] + 1) * one - 1 - 256 * f * v);
      }
      if (bLo > bHi) continue;
      for (int64_t c = 0; c < 256; ++c) {
        // d within the window, and the sum within signed 16 bits at v = 0 and 255.
        const int64_t h0 = (c * f) >> 16, h255 = ((65280 + c) * f) >> 16;
        const int64_t dLo = std::max(CeilDiv(bLo - c * f, 65536), -32768 - h0);
        const int64_t dHi = std::min(FloorDiv(bHi - c * f, 65536), 32767 - h255);
        if (dLo > dHi) continue;
        ByteForm found;
        found.f = static_cast<uint16_t>(f);
        found.d = static_cast<uint16_t>(dLo & 0xFFFF);
        found.c = static_cast<uint8_t>(c);
        found.shift = static_cast<uint8_t>(shift);
        found.lo = lo;
        found.hi = hi;
        bool same = true;
        for (int v = 0; v < 256 && same; ++v) same = FormValue(found, v) == t[v];
        if (!same) continue;
        found.exact = true;
        form = found;
        return true;
      }
    }
  }
  return false;
}

void BuildSatHueTables(const SatHueSettings& s, FormatFamily family, SatHueTables& t) {
  // RGB frames have one range: a manual conversion would shift the grey of
  // black and white (its offset moves black, its tables keep the scale) while
  // colour ignores it; both keep full range instead.
  const bool rgb = family == FormatFamily::Rgb;
  const uint8_t mode = rgb && s.fullRange ? SatHueRange::InputOutput : s.rangeMode;
  const RangeRow r = RowFor(s.fullRange, mode);
  const colour::LumaWeights w = colour::GetLumaWeights(static_cast<colour::ColorMatrix>(s.matrix));
  const double kr = w.kr, kb = w.kb, kg = (1 - kr) - kb;
  const double fsat = 1 + s.saturation / 100.0, fcon = 1 + s.contrast / 100.0, bv = s.brightness;

  const int32_t lumaOffset = Rnd(((bv - r.black * r.lumaScale) * fcon + r.low) * 16 + 8);
  const int32_t cbOffset = s.blackWhite ? 2056 : Rnd((1 - r.chromaScale * fsat) * 128 * 16 + 8);
  const int32_t crOffset = cbOffset;

  if (rgb) {
    // coef[o][c]: output channel o (R, G, B) from input channel c.
    double coef[3][3];
    if (s.blackWhite) {
      for (auto& row : coef) row[0] = fcon * kr, row[1] = fcon * kg, row[2] = fcon * kb;
    } else {
      const double d = fcon - fsat;
      const double k[3] = {kr, kg, kb};
      for (int o = 0; o < 3; ++o)
        for (int c = 0; c < 3; ++c) coef[o][c] = d * k[c] + (o == c ? fsat : 0.0);
    }
    for (int c = 0; c < 3; ++c) {
      for (int i = 0; i < 256; ++i) {
        for (int o = 0; o < 3; ++o) t.rgb[c][i][2 - o] = Sat16(Rnd(i * coef[o][c] * 16));
        t.rgb[c][i][3] = 0;
      }
    }
    // The vector members add the entries with saturation, as plain does: an
    // entry's constant part cannot go to the offset, so it must be none.
    t.rgbExact = true;
    for (int c = 0; c < 3; ++c)
      for (int o = 0; o < 3; ++o) {
        int16_t table[256];
        for (int i = 0; i < 256; ++i) table[i] = t.rgb[c][i][o];
        t.rgbExact = linearfit::Fit16(table, t.rgbForm[c][o]) && t.rgbForm[c][o].k == 0 && t.rgbExact;
      }
    const int16_t offset = Sat16(s.blackWhite ? lumaOffset : Rnd(bv * fcon * 16 + 8));
    t.rgbOffset[0] = t.rgbOffset[1] = t.rgbOffset[2] = offset;
    t.rgbOffset[3] = 0;
  } else {
    // In 32 bits: the entries are final samples, which the clamp keeps, whatever the factors.
    for (int i = 0; i < 256; ++i) {
      const int32_t v = Rnd(i * fcon * 16 * r.lumaScale);
      t.y[i] = static_cast<uint8_t>(Clamp((v + lumaOffset) >> 4, r.low, r.lumaHigh));
      if (s.blackWhite) continue;
      const int32_t c = Rnd(i * fsat * 16 * r.chromaScale);
      t.cb[i] = static_cast<uint8_t>(Clamp((c + cbOffset) >> 4, r.low, r.chromaHigh));
      t.cr[i] = static_cast<uint8_t>(Clamp((c + crOffset) >> 4, r.low, r.chromaHigh));
    }
    if (s.blackWhite)
      for (int i = 0; i < 256; ++i) t.cb[i] = t.cr[i] = 128;
  }

  // The rotation works on analog U and V, whatever the matrix.
  const double lo = r.low, hi = r.chromaHigh;
  for (int cb = 0; cb < 256; ++cb) {
    for (int cr = 0; cr < 256; ++cr) {
      const double x = ((cb - 128) / r.norm * 0.436) * 2, y = ((cr - 128) / r.norm * 0.615) * 2;
      const double radius = std::sqrt(x * x + y * y);
      const double a = (std::atan2(y, x) * 180 / kPi + s.hue) / 180 * kPi;
      const double ncb = std::clamp(radius * fsat * std::cos(a) * 0.5 / 0.436 * r.outScale + 128, lo, hi);
      const double ncr = std::clamp(radius * fsat * std::sin(a) * 0.5 / 0.615 * r.outScale + 128, lo, hi);
      t.hue[cb * 256 + cr] = static_cast<uint16_t>(Rnd(ncb) * 256 + Rnd(ncr));
    }
  }

  t.yForm = t.cbForm = t.crForm = ByteForm{};
  if (!rgb) {
    t.rgbExact = false;
    FitByteForm(t.y, t.yForm);
    FitByteForm(t.cb, t.cbForm);
    if (std::memcmp(t.cb, t.cr, sizeof t.cb) == 0) t.crForm = t.cbForm;
    else FitByteForm(t.cr, t.crForm);
  }
}

}  // namespace sathue

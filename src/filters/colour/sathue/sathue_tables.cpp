#include <cmath>

#include <algorithm>

#include "filters/colour/sathue/kernels/kernels.h"
#include "filters/colour/sathue/sathue_params.h"
#include "frame/colour/color_matrix.h"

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

}  // namespace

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
}

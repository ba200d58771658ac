/*
 * Derives YCbCr conversions from a matrix's luma weights, in double precision and then as 8-bit
 * lookup tables. Weights give the RGB to YCbCr and the inverse coefficients; the conversion
 * multiplies the input's inverse by the output's forward set and adds range scales and offsets.
 * The table builder rounds that result for ConvertSample.
 */
#include "frame/colour/color_matrix.h"

#include <cmath>

namespace colour {

LumaWeights GetLumaWeights(ColorMatrix matrix) {
  double kr = 0.2126, kb = 0.0722;
  switch (matrix) {
    case ColorMatrix::Bt601: kr = 0.299, kb = 0.114; break;
    case ColorMatrix::Smpte240M: kr = 0.212, kb = 0.087; break;
    case ColorMatrix::Fcc: kr = 0.3, kb = 0.11; break;
    case ColorMatrix::Bt2020: kr = 0.2627, kb = 0.0593; break;
    case ColorMatrix::Bt709:
    default: break;
  }
  // In this order: the last bit can move a rounded table entry by one.
  return {kr, (1.0 - kr) - kb, kb};
}

SampleRange GetSampleRange(bool fullRange, int depth) {
  const int shift = depth - 8;
  // Limited codes scale by a shift, so 235 at 10 bits is 940, while the full-range top is 1023.
  const auto at = [shift](int code) { return static_cast<uint16_t>(code << shift); };
  if (fullRange) {
    const auto top = static_cast<uint16_t>((1 << depth) - 1);
    return {0, top, 0, top, at(128), 1.0, 1.0};
  }
  return {at(16), at(235), at(16), at(240), at(128), 219.0 / 255.0, 224.0 / 255.0};
}

ForwardCoefficients RgbToYCbCrCoefficients(const LumaWeights& w) {
  ForwardCoefficients f{};
  f.yR = w.kr;
  f.yG = w.kg;
  f.yB = w.kb;
  // Cb is (B - Y) / (2 (1 - kb)), which makes the blue coefficient exactly 0.5; for BT.601 this
  // one is -0.1495 / 0.886, about -0.169.
  f.cbR = (w.kr * -0.5) / (1.0 - w.kb);
  f.cbG = (w.kg * -0.5) / (1.0 - w.kb);
  f.cbB = 0.5;
  f.crR = 0.5;
  f.crG = (w.kg * -0.5) / (1.0 - w.kr);
  f.crB = (w.kb * -0.5) / (1.0 - w.kr);
  return f;
}

InverseCoefficients YCbCrToRgbCoefficients(const LumaWeights& w) {
  InverseCoefficients i{};
  i.rCr = (1.0 - w.kr) + (1.0 - w.kr);
  i.gCb = ((w.kb * -2.0) * (1.0 - w.kb)) / w.kg;
  i.gCr = ((w.kr * -2.0) * (1.0 - w.kr)) / w.kg;
  i.bCb = (1.0 - w.kb) + (1.0 - w.kb);
  return i;
}

YCbCrConversion YCbCrConversionCoefficients(const LumaWeights& in, const SampleRange& inRange, const LumaWeights& out,
                                            const SampleRange& outRange) {
  const InverseCoefficients inv = YCbCrToRgbCoefficients(in);
  const ForwardCoefficients fwd = RgbToYCbCrCoefficients(out);
  const double sYi = inRange.yScale, sCi = inRange.cScale, sYo = outRange.yScale, sCo = outRange.cScale;
  const double kr = out.kr, kg = out.kg, kb = out.kb;
  YCbCrConversion c{};
  // Each product with a scale is formed first, then divided by the other scale.
  c.k[0][0] = sYo / sYi;
  // With equal matrices the two terms cancel, so chroma leaves luma alone.
  c.k[0][1] = (inv.bCb * kb + inv.gCb * kg) * sYo / sCi;
  c.k[0][2] = (inv.gCr * kg + inv.rCr * kr) * sYo / sCi;
  // The forward chroma coefficients sum to zero up to rounding, so grey input gains no colour.
  c.k[1][0] = ((fwd.cbG + fwd.cbR) + 0.5) * sCo / sYi;
  c.k[1][1] = (fwd.cbG * inv.gCb + inv.bCb * 0.5) * sCo / sCi;
  c.k[1][2] = (fwd.cbG * inv.gCr + fwd.cbR * inv.rCr) * sCo / sCi;
  c.k[2][0] = ((fwd.crG + 0.5) + fwd.crB) * sCo / sYi;
  c.k[2][1] = (fwd.crB * inv.bCb + fwd.crG * inv.gCb) * sCo / sCi;
  c.k[2][2] = (fwd.crG * inv.gCr + inv.rCr * 0.5) * sCo / sCi;
  // The offsets send input black with chroma 128 to output black with chroma 128. The fixed 128
  // ties this to 8-bit ranges.
  const double yMi = inRange.yMin, yMo = outRange.yMin, zero = 128.0;
  c.o[0] = ((yMo - yMi * c.k[0][0]) - zero * c.k[0][1]) - zero * c.k[0][2];
  c.o[1] = ((zero - yMi * c.k[1][0]) - zero * c.k[1][1]) - zero * c.k[1][2];
  c.o[2] = ((zero - yMi * c.k[2][0]) - zero * c.k[2][1]) - zero * c.k[2][2];
  return c;
}

void BuildFixedPointConversion(const YCbCrConversion& conversion, const SampleRange& outRange,
                               FixedPointConversion& tables) {
  for (int x = 0; x < 3; ++x) {
    for (int y = 0; y < 3; ++y) {
      const double k = conversion.k[x][y];
      // Floor after adding a half rounds negative entries to nearest too, where a bare cast would
      // truncate towards zero. From limited to full range with one matrix, luma 235 gives 17512
      // and the offset is -1160; 16352 >> 6 is 255.
      for (int v = 0; v < 256; ++v) tables.t[x][y][v] = static_cast<int16_t>(std::floor(((v * k) * 64.0) + 0.5));
    }
    // The 32 is the rounding half of the final shift.
    tables.o[x] = static_cast<int16_t>(std::floor((conversion.o[x] * 64.0 + 32.0) + 0.5));
  }
  // The limits must come from an 8-bit range to fit a byte.
  tables.lo[0] = static_cast<uint8_t>(outRange.yMin);
  tables.hi[0] = static_cast<uint8_t>(outRange.yMax);
  for (int x = 1; x < 3; ++x) {
    tables.lo[x] = static_cast<uint8_t>(outRange.cMin);
    tables.hi[x] = static_cast<uint8_t>(outRange.cMax);
  }
}

}  // namespace colour

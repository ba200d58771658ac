// The colour vocabulary the image description and the colour filters share:
// the matrix codes of the filters' settings, each matrix's luma weights, the
// codes and scales of limited and full range, the coefficients that follow,
// and the 6-bit fixed-point tables that convert YCbCr of one matrix and range
// into another.
//
// The settings' matrix codes are not the image's matrix codes (ImageMatrix,
// where 1 is BT.601 and 2 BT.709): ColorMatrixOf of the image description
// maps an image's to these.
#pragma once

#include <cstdint>

namespace colour {

enum class ColorMatrix : uint8_t { Bt709 = 0, Bt601 = 1, Smpte240M = 2, Fcc = 3, Bt2020 = 4 };
inline constexpr uint8_t kColorMatrixCount = 5;

// Whether a settings code names one of the five matrices.
constexpr bool IsColorMatrix(uint8_t code) { return code < kColorMatrixCount; }

struct LumaWeights {
  double kr, kg, kb;
};

// A code outside the five is the caller's to refuse or clamp; here it reads as
// BT.709 rather than reach past the table.
LumaWeights GetLumaWeights(ColorMatrix matrix);

struct SampleRange {
  uint16_t yMin, yMax;    // luma codes of black and of the top
  uint16_t cMin, cMax;    // chroma limits
  uint16_t chromaZero;    // chroma code of zero colour difference
  double yScale, cScale;  // 219/255 and 224/255 in limited range, 1 in full
};

// Depth in bits per sample, 8 to 16.
SampleRange GetSampleRange(bool fullRange, int depth);

// R, G, B and Y on one scale; Cb and Cr centred on 0.
struct ForwardCoefficients {
  double yR, yG, yB;
  double cbR, cbG, cbB;
  double crR, crG, crB;
};
ForwardCoefficients RgbToYCbCrCoefficients(const LumaWeights& w);

// R = Y + rCr Cr, G = Y + gCb Cb + gCr Cr, B = Y + bCb Cb.
struct InverseCoefficients {
  double rCr, gCb, gCr, bCb;
};
InverseCoefficients YCbCrToRgbCoefficients(const LumaWeights& w);

// An output code is k[X][Y] * Y + k[X][Cb] * Cb + k[X][Cr] * Cr + o[X] of the
// input codes, components in the order Y, Cb, Cr.
struct YCbCrConversion {
  double k[3][3];
  double o[3];
};
YCbCrConversion YCbCrConversionCoefficients(const LumaWeights& in, const SampleRange& inRange, const LumaWeights& out,
                                            const SampleRange& outRange);

// The 8-bit conversion in 6-bit fixed point: an output code X is
// ((t[X][Y][y] + t[X][Cb][cb] + t[X][Cr][cr]) + o[X]) >> 6, clamped to the
// output range. Entries lie within -19124..19124 and a sum with its offset
// within -4222..20928 for any pair of matrices and ranges: 16-bit lanes hold them.
struct FixedPointConversion {
  int16_t t[3][3][256];
  int16_t o[3];
  uint8_t lo[3], hi[3];  // the output range per component
};
void BuildFixedPointConversion(const YCbCrConversion& conversion, const SampleRange& outRange,
                               FixedPointConversion& tables);

// One sample through the tables (the plain kernels' arithmetic).
inline void ConvertSample(const FixedPointConversion& c, uint8_t y, uint8_t cb, uint8_t cr, uint8_t out[3]) {
  const uint8_t in[3] = {y, cb, cr};
  for (int x = 0; x < 3; ++x) {
    const int sum = ((c.t[x][0][in[0]] + c.t[x][1][in[1]] + c.t[x][2][in[2]]) + c.o[x]) >> 6;
    out[x] = static_cast<uint8_t>(sum < c.lo[x] ? c.lo[x] : sum > c.hi[x] ? c.hi[x] : sum);
  }
}

}  // namespace colour

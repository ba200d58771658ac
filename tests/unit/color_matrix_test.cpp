// The colour core against the stated values and an independent reference: the
// textbook RGB-to-YCbCr matrix of each matrix's weights, inverted numerically,
// in double precision.
#include "frame/colour/color_matrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "colour_reference.h"

namespace {

using colour::ColorMatrix;
using namespace colour_reference;

// Both ranges are taken at 8 bits. The output range goes in twice: once to derive the coefficients
// and again to build the tables and offsets, so both calls must get the same ro.
colour::FixedPointConversion Tables(ColorMatrix in, bool inFull, ColorMatrix out, bool outFull) {
  const colour::SampleRange ri = colour::GetSampleRange(inFull, 8), ro = colour::GetSampleRange(outFull, 8);
  const auto c = colour::YCbCrConversionCoefficients(colour::GetLumaWeights(in), ri, colour::GetLumaWeights(out), ro);
  colour::FixedPointConversion t{};
  colour::BuildFixedPointConversion(c, ro, t);
  return t;
}

// Arguments are narrowed to a byte, so callers must stay within 0 to 255 or the value wraps. The
// result is widened to int to compare directly with the reference codes.
std::array<int, 3> Convert(const colour::FixedPointConversion& t, int y, int cb, int cr) {
  uint8_t o[3];
  colour::ConvertSample(t, static_cast<uint8_t>(y), static_cast<uint8_t>(cb), static_cast<uint8_t>(cr), o);
  return {o[0], o[1], o[2]};
}

TEST(ColorMatrix, WeightsAndRanges) {
  // Each entry is 1 - kr - kb, for example 1 - 0.2126 - 0.0722 = 0.7152, listed in the order of
  // kAll because the loop pairs them by index.
  const double kg[] = {0.7152, 0.587, 0.701, 0.59, 0.678};
  for (int i = 0; i < 5; ++i) {
    const auto w = colour::GetLumaWeights(kAll[i]);
    EXPECT_EQ(Stated(kAll[i]).kr, w.kr);
    EXPECT_EQ(Stated(kAll[i]).kb, w.kb);
    EXPECT_NEAR(kg[i], w.kg, 1e-15);
  }
  EXPECT_FALSE(colour::IsColorMatrix(5));
  EXPECT_EQ(0.2126, colour::GetLumaWeights(static_cast<ColorMatrix>(200)).kr);  // never past the table

  // 8-bit limited codes scale to 10 bits as 64/940/960 with chroma zero 512.
  const auto l10 = colour::GetSampleRange(false, 10);
  EXPECT_EQ(64, l10.yMin);
  EXPECT_EQ(940, l10.yMax);
  EXPECT_EQ(64, l10.cMin);
  EXPECT_EQ(960, l10.cMax);
  EXPECT_EQ(512, l10.chromaZero);
  // The scales stay the 8-bit ratios at every depth: 219/255 is about 0.8588, whereas 876/1023
  // from the 10-bit codes would give about 0.8563 and fail this exact comparison.
  EXPECT_EQ(219.0 / 255.0, l10.yScale);
  EXPECT_EQ(224.0 / 255.0, l10.cScale);
  const auto f16 = colour::GetSampleRange(true, 16);
  EXPECT_EQ(0, f16.yMin);
  EXPECT_EQ(65535, f16.yMax);
  EXPECT_EQ(65535, f16.cMax);
  EXPECT_EQ(32768, f16.chromaZero);
  EXPECT_EQ(1.0, f16.cScale);
}

// Forward times inverse is the identity, and both agree with the textbook matrix.
TEST(ColorMatrix, ForwardAndInverseCoefficients) {
  for (ColorMatrix m : kAll) {
    const auto w = colour::GetLumaWeights(m);
    const auto f = colour::RgbToYCbCrCoefficients(w);
    const auto i = colour::YCbCrToRgbCoefficients(w);
    const Mat forward = {{{f.yR, f.yG, f.yB}, {f.cbR, f.cbG, f.cbB}, {f.crR, f.crG, f.crB}}};
    // Rows are R, G, B and columns Y, Cb, Cr. The ones and zeros are written out here because Y
    // enters each colour with weight one, red takes nothing from Cb and blue nothing from Cr.
    const Mat inverse = {{{1, 0, i.rCr}, {1, i.gCb, i.gCr}, {1, i.bCb, 0}}};
    const Mat textbook = Textbook(Stated(m).kr, Stated(m).kb);
    const Mat product = Multiply(forward, inverse);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(textbook[r][c], forward[r][c], 1e-15) << int(m) << " " << r << c;
        EXPECT_NEAR(r == c ? 1.0 : 0.0, product[r][c], 1e-12) << int(m) << " " << r << c;
      }
  }
}

TEST(ColorMatrix, WorkedConversions) {
  const auto Ri = [](bool full) { return colour::GetSampleRange(full, 8); };
  const auto W = colour::GetLumaWeights;
  struct Case {
    ColorMatrix in;
    bool inFull;
    ColorMatrix out;
    bool outFull;
    // The expected values have six decimals, hence the tolerance of 5e-7 below. A pure range
    // change leaves only the diagonal: 255/219 = 1.164384 for Y and 255/224 = 1.138393 for chroma.
    double k[7];  // kYY kYCb kYCr kCbCb kCbCr kCrCb kCrCr
    int o[3];
  } cases[] = {
      {ColorMatrix::Bt709, false, ColorMatrix::Bt601, false,
       {1, 0.099312, 0.191700, 0.989854, -0.110653, -0.072453, 0.983398}, {-2352, 1022, 762}},
      {ColorMatrix::Bt601, false, ColorMatrix::Bt601, true, {1.164384, 0, 0, 1.138393, 0, 0, 1.138393}, {-1160, -1102, -1102}},
      {ColorMatrix::Bt601, true, ColorMatrix::Bt601, false, {0.858824, 0, 0, 0.878431, 0, 0, 0.878431}, {1056, 1028, 1028}},
  };
  for (const Case& c : cases) {
    const auto k = colour::YCbCrConversionCoefficients(W(c.in), Ri(c.inFull), W(c.out), Ri(c.outFull));
    const double got[7] = {k.k[0][0], k.k[0][1], k.k[0][2], k.k[1][1], k.k[1][2], k.k[2][1], k.k[2][2]};
    for (int i = 0; i < 7; ++i) EXPECT_NEAR(c.k[i], got[i], 5e-7) << i;
    // Y must not reach either chroma output, otherwise greys would pick up a tint.
    EXPECT_NEAR(0.0, k.k[1][0], 1e-15);
    EXPECT_NEAR(0.0, k.k[2][0], 1e-15);
    colour::FixedPointConversion t{};
    colour::BuildFixedPointConversion(k, Ri(c.outFull), t);
    // Offsets are in 64ths of a code and include 32 for rounding. For limited to full Y, 64 * (0 -
    // 16 * 1.164384) + 32 is about -1160.3, giving -1160.
    for (int x = 0; x < 3; ++x) EXPECT_EQ(c.o[x], t.o[x]) << x;
  }
  const auto t = Tables(ColorMatrix::Bt709, false, ColorMatrix::Bt601, false);
  // Tables are indexed by output, input, then code, and hold the product in 64ths: 0.099312 * 240
  // * 64 is about 1525.4, stored as 1525.
  EXPECT_EQ(1525, t.t[0][1][240]);
  EXPECT_EQ(2945, t.t[0][2][240]);
  EXPECT_EQ(15204, t.t[1][1][240]);
  EXPECT_EQ(-1700, t.t[1][2][240]);
  EXPECT_EQ(-1113, t.t[2][1][240]);
  EXPECT_EQ(15105, t.t[2][2][240]);
}

TEST(ColorMatrix, StatedSamples) {
  const struct {
    ColorMatrix in;
    bool inFull;
    ColorMatrix out;
    bool outFull;
    std::array<int, 3> from, to;
  } cases[] = {
      {ColorMatrix::Bt709, false, ColorMatrix::Bt601, false, {63, 102, 240}, {82, 90, 240}},
      {ColorMatrix::Bt709, false, ColorMatrix::Bt601, false, {235, 128, 128}, {235, 128, 128}},
      {ColorMatrix::Bt709, false, ColorMatrix::Bt601, false, {16, 128, 128}, {16, 128, 128}},
      {ColorMatrix::Bt601, false, ColorMatrix::Bt601, true, {16, 16, 240}, {0, 1, 255}},  // Cr 256 clamped
      {ColorMatrix::Bt601, false, ColorMatrix::Bt601, true, {235, 128, 128}, {255, 128, 128}},
      {ColorMatrix::Bt601, true, ColorMatrix::Bt601, false, {255, 0, 255}, {235, 16, 240}},
  };
  // The first case traced for Y: 63 * 64 = 4032, plus 648 for Cb 102, plus 2945 for Cr 240, minus
  // 2352, makes 5273, and 5273 / 64 is 82.4, so code 82.
  for (const auto& c : cases) {
    const auto t = Tables(c.in, c.inFull, c.out, c.outFull);
    EXPECT_EQ(c.to, Convert(t, c.from[0], c.from[1], c.from[2]))
        << int(c.in) << c.inFull << " to " << int(c.out) << c.outFull << " of " << c.from[0] << "," << c.from[1]
        << "," << c.from[2];
  }
}

// Every pair of matrices and ranges: within one code of the reference, inside
// the output range, exact where both sides agree, and inside 16-bit lanes.
TEST(ColorMatrix, EveryPairAgainstTheReference) {
  for (ColorMatrix in : kAll)
    for (bool inFull : {false, true})
      for (ColorMatrix out : kAll)
        for (bool outFull : {false, true}) {
          SCOPED_TRACE(testing::Message() << int(in) << inFull << " to " << int(out) << outFull);
          const auto t = Tables(in, inFull, out, outFull);
          const Mat m = Composed(in, out);
          // Equality is judged by weights and range rather than by enum value, since those are
          // what decide whether the conversion is an identity.
          const bool same = Stated(in).kr == Stated(out).kr && Stated(in).kb == Stated(out).kb && inFull == outFull;
          int worst = 0, lo[3] = {1 << 30, 1 << 30, 1 << 30}, hi[3] = {-(1 << 30), -(1 << 30), -(1 << 30)};
          for (int x = 0; x < 3; ++x)
            for (int y = 0; y < 3; ++y)
              for (int v = 0; v < 256; ++v) ASSERT_LE(std::abs(t.t[x][y][v]), 19124);
          // The steps 5 and 3 both divide 255, so the sweep includes codes 0 and 255, where the
          // linear sums reach their extremes, while visiting only 52 * 86 * 86 triplets per pair.
          for (int y = 0; y < 256; y += 5)
            for (int cb = 0; cb < 256; cb += 3)
              for (int cr = 0; cr < 256; cr += 3) {
                const auto got = Convert(t, y, cb, cr);
                const auto want = Reference(m, inFull, outFull, y, cb, cr);
                for (int x = 0; x < 3; ++x) {
                  worst = std::max(worst, std::abs(got[x] - want[x]));
                  // This is the sum before it is scaled down and clamped, recomputed from the
                  // tables because Convert returns only the finished codes.
                  const int sum = t.t[x][0][y] + t.t[x][1][cb] + t.t[x][2][cr] + t.o[x];
                  lo[x] = std::min(lo[x], sum);
                  hi[x] = std::max(hi[x], sum);
                }
                // Limited output is held to 16-235 and 16-240, so an input such as Y 5 cannot come
                // back unchanged even from an identity. Testing outFull alone is enough because
                // same already requires equal ranges.
                const bool legal = outFull || (y >= 16 && y <= 235 && cb >= 16 && cb <= 240 && cr >= 16 && cr <= 240);
                if (same && legal) {
                  // The extra parentheses keep the macro from splitting its argument at the commas
                  // inside the braces.
                  ASSERT_EQ((std::array<int, 3>{y, cb, cr}), got);
                }
              }
          EXPECT_LE(worst, 1);
          for (int x = 0; x < 3; ++x) {
            // Both limits lie well inside -32768 to 32767. The upper one equals 327 * 64, so a sum
            // may stand far above code 255 before clamping and still fit a signed 16-bit lane.
            EXPECT_GE(lo[x], -4222);
            EXPECT_LE(hi[x], 20928);
          }
        }
}

}  // namespace

// The tables of Sat/Hue/Bright/Contr and the plain RGB32 kernel against
// closed forms written here (the vector kernels meet the plain ones in the
// kernel checker).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "filters/colour/sathue/kernels/kernels.h"
#include "filters/colour/sathue/sathue_params.h"
#include "test_images.h"

namespace sathue {
namespace {

using kevra_test::Rng;

// Limited range, no black and white, hue 0 and every factor at 1. Tests start from this and change
// just the fields they name, so a new field in SatHueSettings needs its neutral value here.
SatHueSettings Neutral() { return SatHueSettings{0, 0, 0, 0, false, false, 1, 1}; }

// The hue table alone has 65536 entries of at least two bytes, so the tables live on the heap. The
// RGB tests have to pass FormatFamily::Rgb themselves, since the default is planar.
std::unique_ptr<SatHueTables> Build(const SatHueSettings& s, FormatFamily family = FormatFamily::Planar420) {
  auto t = std::make_unique<SatHueTables>();
  BuildSatHueTables(s, family, *t);
  return t;
}

// A range as the closed forms see it: black in, scales, limits out.
struct Range {
  // `norm` divides centred chroma on the way in and `out` multiplies it on the way out, so out /
  // norm equals `chroma`: 224 / 255 for full to limited.
  double black, luma, chroma, norm, out;
  int low, lumaHigh, chromaHigh;
};
// The mode counts only when `full` is set. Mode 0 takes 255 to 255 * 219 / 255 + 16 = 235, and
// mode 1 takes 235 to (235 - 16) * 255 / 219 = 255.
Range RangeOf(bool full, int mode) {
  if (!full) return {16, 1, 1, 224, 224, 16, 235, 240};
  if (mode == 0) return {0, 219.0 / 255, 224.0 / 255, 255, 224, 16, 235, 240};
  if (mode == 1) return {16, 255.0 / 219, 255.0 / 224, 224, 255, 0, 255, 255};
  return {0, 1, 1, 255, 255, 0, 255, 255};
}

// Rounds first, halves away from zero, and clamps after, so 255.5 becomes 256 and then 255.
int Clamp(double v, int lo, int hi) { return std::clamp(static_cast<int>(std::lround(v)), lo, hi); }

struct RangeCase {
  bool full;
  int mode;
};
// Limited range needs a single row because RangeOf ignores its mode.
const RangeCase kRanges[] = {{false, 1}, {true, 0}, {true, 1}, {true, 2}};
const int kPercents[] = {-100, -60, 0, 100, 700};
const int kBrightness[] = {-255, -17, 1, 255};

// Luma: contrast pivots at black, brightness is scaled with it. Chroma: saturation about 128.
TEST(SatHueTables, LumaAndChromaWithinOneOfTheClosedForms) {
  for (const RangeCase& rc : kRanges) {
    const Range r = RangeOf(rc.full, rc.mode);
    for (int contrast : kPercents) {
      for (int bright : kBrightness) {
        for (int sat : {-100, 0, 80, 700}) {
          // Hue stays 0 here, so Cb and Cr are each scaled about 128 alone and their tables must
          // be equal.
          SatHueSettings s = Neutral();
          s.fullRange = rc.full, s.rangeMode = static_cast<uint8_t>(rc.mode);
          s.contrast = contrast, s.brightness = bright, s.saturation = sat;
          const auto t = Build(s);
          const double fcon = 1 + contrast / 100.0, fsat = 1 + sat / 100.0;
          for (int i = 0; i < 256; ++i) {
            // Limited range with contrast 100, brightness 1 and i = 100 gives 2 * (84 + 1) + 16 =
            // 186. Brightness is added after the range scale and before the contrast factor.
            const int y = Clamp(fcon * (r.luma * (i - r.black) + bright) + r.low, r.low, r.lumaHigh);
            // Saturation 80 in limited range takes 138 to 1.8 * 10 + 128 = 146; 128 maps to itself
            // at any saturation.
            const int c = Clamp(fsat * r.chroma * (i - 128) + 128, r.low, r.chromaHigh);
            ASSERT_LE(std::abs(y - t->y[i]), 1) << "contrast " << contrast << " bright " << bright << " i " << i;
            ASSERT_LE(std::abs(c - t->cb[i]), 1) << "sat " << sat << " i " << i;
            ASSERT_EQ(t->cb[i], t->cr[i]);
          }
        }
      }
    }
  }
}

// The hue table as a rotation of (U, V) = (0.436 Cb, 0.615 Cr) scaled: the matrix form, not the polar one.
TEST(SatHueTables, HueTableRotatesTheAnalogChromaPlane) {
  for (const RangeCase& rc : kRanges) {
    const Range r = RangeOf(rc.full, rc.mode);
    for (int hue : {-360, -90, -10, 0, 33, 180, 360}) {
      for (int sat : {-100, -40, 0, 120}) {
        SatHueSettings s = Neutral();
        s.fullRange = rc.full, s.rangeMode = static_cast<uint8_t>(rc.mode), s.hue = hue, s.saturation = sat;
        const auto t = Build(s);
        const double a = hue * 3.141592653589793 / 180, f = 1 + sat / 100.0;
        // Steps of 5 and 3 both divide 255, so the samples include the four corners of the table,
        // where clamping matters most, without visiting all 65536 entries.
        for (int cb = 0; cb < 256; cb += 5) {
          for (int cr = 0; cr < 256; cr += 3) {
            const double u = (cb - 128) / r.norm, v = (cr - 128) / r.norm;
            // Cb and Cr are scaled differently in (U, V), so each cross term carries the ratio of
            // the two scales. At hue -90 and saturation 0 in limited range, Cr 138 gives Cb 128 +
            // 10 * 0.615 / 0.436 = 142.1, whatever Cb was.
            const double ncb = 128 + r.out * f * (u * std::cos(a) - v * (0.615 / 0.436) * std::sin(a));
            const double ncr = 128 + r.out * f * (v * std::cos(a) + u * (0.436 / 0.615) * std::sin(a));
            // Cb is the high byte of both the index and the entry, Cr the low byte. Swapping them
            // in one place only would exchange the two planes.
            const uint16_t e = t->hue[cb * 256 + cr];
            ASSERT_LE(std::abs(Clamp(ncb, r.low, r.chromaHigh) - (e >> 8)), 1) << hue << " " << cb << " " << cr;
            ASSERT_LE(std::abs(Clamp(ncr, r.low, r.chromaHigh) - (e & 255)), 1) << hue << " " << cb << " " << cr;
          }
        }
      }
    }
  }
}

// These maps have whole-number answers that can be written down, so they are compared exactly
// instead of within one.
TEST(SatHueTables, NamedMapsOfTheRangesAndSettings) {
  {  // limited, brightness 1: i + 1 within 16..235
    SatHueSettings s = Neutral();
    s.brightness = 1;
    const auto t = Build(s);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(std::clamp(i + 1, 16, 235), t->y[i]) << i;
  }
  {  // full to limited
    SatHueSettings s = Neutral();
    s.fullRange = true, s.rangeMode = 0;
    const auto t = Build(s);
    EXPECT_EQ(16, t->y[0]);
    EXPECT_EQ(235, t->y[255]);
    // 128 - 128 * 224 / 255 is 15.56, which rounds to 16; at the other end 239.56 rounds to 240.
    EXPECT_EQ(16, t->cb[0]);
    EXPECT_EQ(128, t->cb[128]);
    EXPECT_EQ(240, t->cb[255]);
  }
  {  // limited to full
    SatHueSettings s = Neutral();
    s.fullRange = true, s.rangeMode = 1;
    const auto t = Build(s);
    EXPECT_EQ(0, t->y[16]);
    EXPECT_EQ(255, t->y[235]);
    EXPECT_EQ(128, t->cb[128]);
    // 112 * 255 / 224 + 128 is 255.5, so this entry relies on the upper clamp after rounding.
    EXPECT_EQ(255, t->cb[240]);
  }
  {  // full on both sides: every table the identity
    SatHueSettings s = Neutral();
    s.fullRange = true, s.rangeMode = 2;
    const auto t = Build(s);
    for (int i = 0; i < 256; ++i) {
      ASSERT_EQ(i, t->y[i]);
      ASSERT_EQ(i, t->cb[i]);
      ASSERT_EQ(i, t->cr[i]);
    }
    // Index and entry pack Cb and Cr the same way, so an identity table holds its own index.
    for (int e = 0; e < 65536; ++e) ASSERT_EQ(e, t->hue[e]) << e;
  }
  {  // no colour at all
    SatHueSettings s = Neutral();
    s.saturation = -100;
    const auto t = Build(s);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(128, t->cb[i]);
    for (int e = 0; e < 65536; ++e) ASSERT_EQ(128 * 256 + 128, t->hue[e]) << e;
  }
  {  // half a turn: 256 - c, clamped
    SatHueSettings s = Neutral();
    s.hue = 180;
    const auto t = Build(s);
    // Within 16..240 the result 256 - c stays in 16..240 too, so no clamp acts and equality is
    // exact. The step of 7 still ends on 240.
    for (int cb = 16; cb <= 240; ++cb)
      for (int cr = 16; cr <= 240; cr += 7) ASSERT_EQ((256 - cb) * 256 + (256 - cr), t->hue[cb * 256 + cr]);
  }
}

// One RGB32 pixel by the closed form: each channel Fsat times itself plus
// (Fcon - Fsat) times the luma, plus the brightness scaled by Fcon.
struct RgbForm {
  // Pixels are read as B, G, R in bytes 0, 1, 2, which is why `kr` goes with px[2]; green's weight
  // is what the other two leave of 1.
  double kr, kb;
  int sat, contrast, bright;
  bool grey;
  double pivot;  // black and white: the level contrast pivots at
  int Channel(const uint8_t* px, int lane) const {
    const double kg = 1 - kr - kb, fsat = 1 + sat / 100.0, fcon = 1 + contrast / 100.0;
    const double luma = kr * px[2] + kg * px[1] + kb * px[0];
    // With contrast 60, brightness -40 and pivot 16, a luma of 100 gives 1.6 * (100 - 40 - 16) +
    // 16 = 86.4, so 86.
    if (grey) return Clamp(fcon * (luma + bright - pivot) + pivot, 0, 255);
    const double c = px[lane];
    // For a grey pixel the saturation cancels: level 100 with saturation 45, contrast -30 and
    // brightness 12 gives 145 - 75 + 8.4 = 78.4, the same as 0.7 * (100 + 12).
    return Clamp(fsat * c + (fcon - fsat) * luma + bright * fcon, 0, 255);
  }
};

// `kr` and `kb` must be the weights of the matrix that `matrix` selects, as nothing here derives
// one from the other. `pivot` is read only when `grey` is set.
struct RgbCase {
  int sat, contrast, bright;
  bool grey, full;
  uint8_t mode, matrix;
  double kr, kb;
  double pivot;
};

const RgbCase kRgbCases[] = {
    {0, 0, 0, false, false, 1, 1, 0.299, 0.114, 0},
    {-100, 0, 0, false, false, 1, 1, 0.299, 0.114, 0},  // grey through the colour tables
    {45, -30, 12, false, false, 1, 0, 0.2126, 0.0722, 0},
    {700, 700, 255, false, false, 1, 4, 0.2627, 0.0593, 0},
    {700, -100, -255, false, false, 1, 2, 0.212, 0.087, 0},
    {-100, 700, -255, false, true, 2, 3, 0.3, 0.11, 0},
    {0, 0, 0, true, false, 1, 1, 0.299, 0.114, 16},
    {0, 60, -40, true, false, 1, 1, 0.299, 0.114, 16},
    {0, 700, 255, true, true, 2, 0, 0.2126, 0.0722, 0},
    // A manual conversion leaves RGB in its one range: black stays 0 and white 255.
    {0, 0, 0, true, true, 0, 1, 0.299, 0.114, 0},
    {0, 0, 0, true, true, 1, 1, 0.299, 0.114, 0},
    {0, 40, 10, true, true, 1, 1, 0.299, 0.114, 0},
    {20, 0, 0, false, true, 0, 1, 0.299, 0.114, 0},
};

TEST(SatHueKernels, RgbWithinOneOfTheClosedForm) {
  const int32_t width = 37, height = 5;  // an odd width: the last pixel alone
  const int64_t pitch = width * 4 + 12;
  std::vector<uint8_t> source(static_cast<size_t>(pitch * height));
  Rng(77).Fill(source.data(), source.size());
  for (const RgbCase& c : kRgbCases) {
    // SatHueSettings takes brightness before contrast, while RgbCase and RgbForm take contrast
    // first; keep the orders apart when adding a field.
    SatHueSettings s{c.sat, c.bright, c.contrast, 0, c.grey, c.full, c.mode, c.matrix};
    const auto t = Build(s, FormatFamily::Rgb);
    const RgbForm form{c.kr, c.kb, c.sat, c.contrast, c.bright, c.grey, c.pivot};
    SCOPED_TRACE("sat " + std::to_string(c.sat) + " contrast " + std::to_string(c.contrast) + " bright " +
                 std::to_string(c.bright) + (c.grey ? " grey" : ""));
    // The kernel runs in place on a fresh copy, so `source` keeps the input pixels for the closed
    // form and every case starts from the same ones.
    std::vector<uint8_t> frame = source;
    AdjustRgb32_plain(frame.data(), pitch, frame.data(), pitch, RgbArgs{t.get()}, width, height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const uint8_t* in = source.data() + pitch * y + 4 * x;
        const uint8_t* out = frame.data() + pitch * y + 4 * x;
        for (int lane = 0; lane < 3; ++lane)
          ASSERT_LE(std::abs(form.Channel(in, lane) - out[lane]), 1) << "x " << x << " y " << y << " lane " << lane;
        // The fourth byte is written as zero, not carried over from the source.
        ASSERT_EQ(0, out[3]);
      }
      // The padding past the row is the row's own.
      for (int64_t b = width * 4; b < pitch; ++b) ASSERT_EQ(source[pitch * y + b], frame[pitch * y + b]);
    }
  }
}

// Limited-range black and white with neutral factors: the rounded luma.
TEST(SatHueKernels, RgbBlackAndWhiteIsTheRoundedLuma) {
  SatHueSettings s = Neutral();
  s.blackWhite = true;
  const auto t = Build(s, FormatFamily::Rgb);
  EXPECT_EQ(8, t->rgbOffset[0]);
  for (int v : {0, 1, 77, 128, 254, 255}) {
    // For v = 77 the pixel is B 77, G 178, R 38, with luma 8.778 + 104.486 + 11.362 = 124.6, so
    // 125 is expected in all three channels. The 9 shows that the fourth byte gets cleared.
    uint8_t px[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(255 - v), static_cast<uint8_t>(v / 2), 9};
    // Worked out before the call, which overwrites `px`. At contrast 0 the pivot cancels out.
    const int want = Clamp(0.299 * px[2] + 0.587 * px[1] + 0.114 * px[0], 0, 255);
    // A pitch of 0 will do because there is a single row.
    AdjustRgb32_plain(px, 0, px, 0, RgbArgs{t.get()}, 1, 1);
    EXPECT_EQ(want, px[0]);
    EXPECT_EQ(want, px[1]);
    EXPECT_EQ(want, px[2]);
    EXPECT_EQ(0, px[3]);
  }
}

TEST(SatHueKernels, FillPlaneWritesEveryRowByteInBothDirections) {
  for (int64_t pitch : {int64_t{10}, int64_t{16}, int64_t{-10}, int64_t{-16}}) {
    std::vector<uint8_t> buf(16 * 4, 7);
    // A negative pitch starts at byte 48 and walks down: rows at 48, 38, 28, 18 for -10 and 48,
    // 32, 16, 0 for -16, all inside the 64 bytes.
    uint8_t* row0 = pitch < 0 ? buf.data() + 16 * 3 : buf.data();
    FillPlane(row0, pitch, 10, 4, 128);
    const int64_t step = pitch < 0 ? -pitch : pitch;
    for (int r = 0; r < 4; ++r) {
      const uint8_t* row = buf.data() + (pitch < 0 ? 16 * 3 - step * r : step * r);
      for (int b = 0; b < 10; ++b) ASSERT_EQ(128, row[b]) << "pitch " << pitch << " row " << r;
      // Only a step of 16 leaves a gap after the 10 bytes of a row; at 10 the next bytes belong to
      // a neighbouring row and hold 128.
      if (step == 16) {
        for (int b = 10; b < 16 && row + b < buf.data() + buf.size(); ++b) ASSERT_EQ(7, row[b]) << pitch;
      }
    }
  }
}

}  // namespace
}  // namespace sathue

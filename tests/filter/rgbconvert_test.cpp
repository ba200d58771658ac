// RGBConvert through the host: the conversions against a double-precision
// model of the colour formulas, the deep paths in the filter's convention
// (16-bit RGB is 8-bit RGB times 256), odd sizes, the settings and the codes
// it negotiates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "filter_rig.h"
#include "frame/pixel_format.h"
#include "khost/desktop.h"
#include "khost/host.h"
#include "module_fixture.h"

namespace {

using kevra_test::Rig;

// Only red and blue are stored. Green is derived as 1 - kr - kb, so the three weights sum to one
// and grey input gives a luma equal to its own level.
struct Weights {
  double kr, kb;
};
// Matrix codes 0 to 4.
constexpr Weights kWeights[] = {{0.2126, 0.0722}, {0.299, 0.114}, {0.212, 0.087}, {0.3, 0.11}, {0.2627, 0.0593}};

// The YCbCr side of depth d: limits and scales. Full range ends at 255 << (d - 8).
struct Side {
  // yMin to yMax and cMin to cMax are the clamping limits, sY and sC scale the 0 to 255 span to
  // the range in use, and c0 is the neutral chroma level.
  double yMin, yMax, cMin, cMax, sY, sC, c0;
};
// The factor u is the size of one 8-bit step at depth d: 1 at depth 8 and 256 at depth 16. Limited
// luma at depth 16 therefore runs from 16 * 256 = 4096 to 235 * 256 = 60160, and full range ends
// at 65280, not 65535.
Side SideOf(bool full, int d) {
  const double u = std::ldexp(1.0, d - 8);
  if (full) return {0, 255 * u, 0, 255 * u, 1, 1, 128 * u};
  return {16 * u, 235 * u, 16 * u, 240 * u, 219.0 / 255, 224.0 / 255, 128 * u};
}

// Expects lo <= hi; a value beyond a limit becomes that limit.
double Clamp(double v, double lo, double hi) { return std::min(std::max(v, lo), hi); }

// R, G, B on the 8-bit scale (0 .. 255) to Y, Cb, Cr at depth d.
void Forward(const Weights& w, const Side& s, double u, double r, double g, double b, double out[3]) {
  // For white, y is 255 and both colour differences are zero, so limited 8-bit output is 16 + 219
  // = 235 with chroma 128. Dividing b - y by 1 - kb stretches the difference to -255 .. 255, and
  // the factor 0.5 halves that to fit around c0. The result is not rounded, which is why callers
  // compare with a tolerance.
  const double kg = 1 - w.kr - w.kb;
  const double y = w.kr * r + kg * g + w.kb * b;
  out[0] = Clamp(s.yMin + u * s.sY * y, s.yMin, s.yMax);
  out[1] = Clamp(s.c0 + u * s.sC * 0.5 * (b - y) / (1 - w.kb), s.cMin, s.cMax);
  out[2] = Clamp(s.c0 + u * s.sC * 0.5 * (r - y) / (1 - w.kr), s.cMin, s.cMax);
}

// Y, Cb, Cr at depth d to R, G, B on the 8-bit scale, unclamped.
void Inverse(const Weights& w, const Side& s, double u, double y, double cb, double cr, double out[3]) {
  // Undoes the offset and scale first, then solves the luma equation for green once red and blue
  // are known; that is where the division by kg comes from. Many YCbCr triples lie outside the RGB
  // cube, so results can be negative or above 255 and callers must clamp them before comparing
  // with stored samples.
  const double kg = 1 - w.kr - w.kb;
  const double l = (y - s.yMin) / (u * s.sY), pb = (cb - s.c0) / (u * s.sC), pr = (cr - s.c0) / (u * s.sC);
  out[0] = l + 2 * (1 - w.kr) * pr;
  out[1] = l - 2 * w.kb * (1 - w.kb) / kg * pb - 2 * w.kr * (1 - w.kr) / kg * pr;
  out[2] = l + 2 * (1 - w.kb) * pb;
}

// The index x counts samples of type S, not pixels, so packed RGB callers multiply by four
// themselves. Copying the bytes avoids reading a wider type through a byte pointer.
template <class S>
S At(const khost::Image& image, int plane, int32_t row, int32_t x) {
  S v;
  std::memcpy(&v, image.Row(plane, row) + sizeof(S) * static_cast<size_t>(x), sizeof v);
  return v;
}

// Every 8-bit RGB triple as one 4096 x 4096 frame, and every Y, Cb, Cr triple.
khost::Image AllRgb8() {
  khost::Image image(4096, 4096, PixelFormat::Rgb32);
  for (int32_t r = 0; r < 4096; ++r) {
    uint8_t* row = image.Row(0, r);
    for (int32_t x = 0; x < 4096; ++x) {
      // The pixel index runs through 0 .. 2^24 - 1 once, and its three bytes become the
      // components. Row 1, column 0 gives 4096 = 0x1000, which is blue 0, green 16, red 0.
      const uint32_t v = static_cast<uint32_t>(r) * 4096u + static_cast<uint32_t>(x);
      row[4 * x] = static_cast<uint8_t>(v);
      row[4 * x + 1] = static_cast<uint8_t>(v >> 8);
      row[4 * x + 2] = static_cast<uint8_t>(v >> 16);
      row[4 * x + 3] = 0;
    }
  }
  return image;
}
khost::Image AllYuv8() {
  khost::Image image(4096, 4096, PixelFormat::Yuv444);
  for (int32_t r = 0; r < 4096; ++r)
    for (int32_t x = 0; x < 4096; ++x) {
      // The same numbering as in AllRgb8, with the low byte in the Y plane, the middle one in Cb
      // and the high one in Cr.
      const uint32_t v = static_cast<uint32_t>(r) * 4096u + static_cast<uint32_t>(x);
      for (int p = 0; p < 3; ++p) image.Row(p, r)[x] = static_cast<uint8_t>(v >> (8 * p));
    }
  return image;
}

// Covers the ten combinations of matrix and range in both directions. The script values are
// matrix, full range, output, detection and MT, in that order.
TEST(RGBConvert, EightBit444BothWaysWithinOneOfTheFormulaForEveryInput) {
  const khost::Image rgb = AllRgb8(), yuv = AllYuv8();
  for (int matrix = 0; matrix < 5; ++matrix) {
    for (int full = 0; full < 2; ++full) {
      SCOPED_TRACE("matrix " + std::to_string(matrix) + " full " + std::to_string(full));
      const Side s = SideOf(full != 0, 8);
      const Weights& w = kWeights[matrix];
      {
        Rig rig("RGBConvert", {matrix, full, 0, 0, 1});
        rig.Add(rgb.Clone()).Started();
        const khost::Image& out = rig.Run(0);
        // Limits the output when a conversion is broken: four mismatches are reported, the fifth
        // is only counted, and the scan ends after the row it occurred in. Without it a wrong
        // table could log millions of failures.
        int bad = 0;
        for (int32_t r = 0; r < 4096 && bad < 5; ++r)
          for (int32_t x = 0; x < 4096; ++x) {
            const uint8_t* px = rgb.Row(0, r) + 4 * x;
            double want[3];
            // Rgb32 pixels lie in memory as B, G, R, so the indices are reversed to pass red
            // first.
            Forward(w, s, 1, px[2], px[1], px[0], want);
            for (int p = 0; p < 3; ++p)
              if (std::abs(out.Row(p, r)[x] - want[p]) > 1.0 && ++bad < 5)
                ADD_FAILURE() << "RGB " << int(px[2]) << "," << int(px[1]) << "," << int(px[0]) << " plane " << p
                              << ": " << int(out.Row(p, r)[x]) << " want " << want[p];
          }
      }
      {
        Rig rig("RGBConvert", {matrix, full, 0, 0, 1});
        rig.Add(yuv.Clone()).Started();
        const khost::Image& out = rig.Run(0);
        int bad = 0;
        for (int32_t r = 0; r < 4096 && bad < 5; ++r)
          for (int32_t x = 0; x < 4096; ++x) {
            double want[3];
            Inverse(w, s, 1, yuv.Row(0, r)[x], yuv.Row(1, r)[x], yuv.Row(2, r)[x], want);
            const uint8_t* px = out.Row(0, r) + 4 * x;
            // Reordered to R, G, B to line up with the order Inverse writes.
            const uint8_t got[3] = {px[2], px[1], px[0]};
            for (int c = 0; c < 3; ++c)
              if (std::abs(got[c] - Clamp(want[c], 0, 255)) > 1.0 && ++bad < 5)
                ADD_FAILURE() << "YCbCr " << int(yuv.Row(0, r)[x]) << "," << int(yuv.Row(1, r)[x]) << ","
                              << int(yuv.Row(2, r)[x]) << " component " << c << ": " << int(got[c]) << " want "
                              << want[c];
            if (px[3] != 0 && ++bad < 5) ADD_FAILURE() << "fourth byte " << int(px[3]);
          }
      }
    }
  }
}

// Values small enough to check by hand, with tolerance zero, where the exhaustive test allows a
// difference of one.
TEST(RGBConvert, WorkedValuesOfBt601Limited) {
  khost::Image rgb(2, 1, PixelFormat::Rgb32);
  // One white and one black pixel in B, G, R, fourth byte order. They must land on the ends of the
  // limited luma range, 235 and 16.
  const uint8_t white[8] = {255, 255, 255, 0, 0, 0, 0, 0};
  std::memcpy(rgb.Row(0, 0), white, 8);
  Rig forward("RGBConvert", {1, 0, 0, 0, 0});
  forward.Add(std::move(rgb)).Started();
  const khost::Image& y = forward.Run(0);
  EXPECT_EQ(235, y.Row(0, 0)[0]);
  EXPECT_EQ(128, y.Row(1, 0)[0]);
  EXPECT_EQ(128, y.Row(2, 0)[0]);
  EXPECT_EQ(16, y.Row(0, 0)[1]);

  khost::Image yuv(3, 1, PixelFormat::Yuv444);
  // With neutral chroma the three components are equal. Luma 126 gives (126 - 16) * 255 / 219 =
  // 128.08, stored as 128.
  const uint8_t luma[3] = {235, 16, 126};
  for (int x = 0; x < 3; ++x) {
    yuv.Row(0, 0)[x] = luma[x];
    yuv.Row(1, 0)[x] = yuv.Row(2, 0)[x] = 128;
  }
  Rig inverse("RGBConvert", {1, 0, 0, 0, 0});
  inverse.Add(std::move(yuv)).Started();
  const khost::Image& out = inverse.Run(0);
  const uint8_t want[3] = {255, 0, 128};
  for (int x = 0; x < 3; ++x)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(want[x], out.Row(0, 0)[4 * x + c]) << "pixel " << x;
}

// Full-range BT.601 at 16 bits, chroma 125 and 250 above its zero: B gains
// 1.772 x 125 = 221.5 and R 1.402 x 250 = 350.5, halves that round up; G
// loses 0.344136 x 125 = 43.017 and 0.714136 x 250 = 178.534.
TEST(RGBConvert, DeepSamplesOnTheRoundingHalf) {
  khost::Image yuv(2, 1, PixelFormat::Yuv444P16);
  const uint16_t samples[3][2] = {{32768, 32768}, {32893, 32768}, {32768, 33018}};
  for (int p = 0; p < 3; ++p) std::memcpy(yuv.Row(p, 0), samples[p], sizeof samples[p]);
  Rig rig("RGBConvert", {1, 1, 0, 0, 0});
  rig.Add(std::move(yuv)).Started();
  const khost::Image& out = rig.Run(0);
  const uint16_t want[2][4] = {{32990, 32725, 32768, 0}, {32768, 32589, 33119, 0}};  // B, G, R, X
  for (int x = 0; x < 2; ++x)
    for (int c = 0; c < 4; ++c)
      EXPECT_EQ(want[x][c], At<uint16_t>(out, 0, 0, 4 * x + c)) << "pixel " << x << " word " << c;
}

// 16-bit RGB to 4:4:4 at depth 16 and back, against the formulas on the
// filter's scale: a 16-bit RGB sample is the 8-bit one times 256.
TEST(RGBConvert, DeepPathsFollowTheTimes256Convention) {
  // Seeded random samples replace the exhaustive frames here, as 16-bit triples are too many to
  // enumerate.
  const int32_t w = 96, h = 40;
  for (int matrix : {0, 1, 4}) {
    for (int full = 0; full < 2; ++full) {
      SCOPED_TRACE("matrix " + std::to_string(matrix) + " full " + std::to_string(full));
      const Side s = SideOf(full != 0, 16);
      const Weights& wt = kWeights[matrix];
      {
        Rig rig("RGBConvert", {matrix, full, 0, 0, 1});
        rig.Add(kevra_test::SeededImage(w, h, PixelFormat::Rgb64, 7)).Started();
        const khost::Image& in = rig.Clip().At(0);
        const khost::Image& out = rig.Run(0);
        ASSERT_EQ(PixelFormat::Yuv444P16, out.Layout().format);
        for (int32_t r = 0; r < h; ++r)
          for (int32_t x = 0; x < w; ++x) {
            double want[3];
            // Dividing by 256 brings the words to the 8-bit scale that Forward expects, while u =
            // 256 puts the result at depth 16. A word of 65535 becomes 255.996, slightly above
            // 255, and Forward's clamp catches what passes the limit.
            Forward(wt, s, 256, At<uint16_t>(in, 0, r, 4 * x + 2) / 256.0, At<uint16_t>(in, 0, r, 4 * x + 1) / 256.0,
                    At<uint16_t>(in, 0, r, 4 * x) / 256.0, want);
            for (int p = 0; p < 3; ++p)
              ASSERT_LE(std::abs(At<uint16_t>(out, p, r, x) - want[p]), 1.0) << "plane " << p << " at " << x << "," << r;
          }
      }
      {
        Rig rig("RGBConvert", {matrix, full, 0, 0, 1});
        rig.Add(kevra_test::SeededImage(w, h, PixelFormat::Yuv444P16, 8)).Started();
        const khost::Image& in = rig.Clip().At(0);
        const khost::Image& out = rig.Run(0);
        ASSERT_EQ(PixelFormat::Rgb64, out.Layout().format);
        for (int32_t r = 0; r < h; ++r)
          for (int32_t x = 0; x < w; ++x) {
            double want[3];
            Inverse(wt, s, 256, At<uint16_t>(in, 0, r, x), At<uint16_t>(in, 1, r, x), At<uint16_t>(in, 2, r, x),
                    want);
            // Component c counts R, G, B while the words lie as B, G, R, so 2 - c picks the
            // matching one. The upper limit is 65535 and not 255 * 256, so results above 65280 are
            // not cut off.
            for (int c = 0; c < 3; ++c)
              ASSERT_LE(std::abs(At<uint16_t>(out, 0, r, 4 * x + 2 - c) - Clamp(want[c] * 256, 0, 65535)), 1.0)
                  << "component " << c << " at " << x << "," << r;
            ASSERT_EQ(0, At<uint16_t>(out, 0, r, 4 * x + 3));
          }
      }
    }
  }
}

// 16-bit YUY2 carries its words in the host's YUYV order, as 8-bit YUY2 does.
TEST(RGBConvert, SixteenBitYuy2IsY0CbY1Cr) {
  // Both depths use the same three pixels and the same expected numbers. The width of three leaves
  // the second pair without its second pixel.
  for (int32_t format : {PixelFormat::Rgb32, PixelFormat::Rgb64}) {
    SCOPED_TRACE(format);
    khost::Image rgb(3, 1, format);
    // Pure blue, pure red, grey: Cb high and Cr low for the first pair.
    const uint16_t px[3][3] = {{255, 0, 0}, {0, 0, 255}, {128, 128, 128}};  // B, G, R
    for (int x = 0; x < 3; ++x)
      for (int c = 0; c < 4; ++c) {
        const uint16_t v = c < 3 ? px[x][c] : 0;
        if (format == PixelFormat::Rgb32) rgb.Row(0, 0)[4 * x + c] = static_cast<uint8_t>(v);
        else {
          // The wide sample follows the times 256 convention, so 255 becomes 65280.
          const uint16_t wide = static_cast<uint16_t>(v * 256);
          std::memcpy(rgb.Row(0, 0) + 2 * (4 * x + c), &wide, 2);
        }
      }
    Rig rig("RGBConvert", {1, 0, 2, 0, 0});
    rig.Add(std::move(rgb)).Started();
    const khost::Image& out = rig.Run(0);
    const bool deep = format == PixelFormat::Rgb64;
    EXPECT_EQ(deep ? 78 : PixelFormat::Yuyv, out.Layout().format);
    // Brings a deep word back to the 8-bit scale, rounded to nearest, so one set of expectations
    // serves both formats.
    const auto word = [&](int i) { return deep ? (At<uint16_t>(out, 0, 0, i) + 128) / 256 : out.Row(0, 0)[i]; };
    EXPECT_EQ(41, word(0));   // Y of blue
    // The chroma of the pair is that of its first pixel alone. Averaging blue with red would give
    // about 165 for Cb and 175 for Cr instead of 240 and 110.
    EXPECT_EQ(240, word(1));  // Cb of blue
    EXPECT_EQ(81, word(2));   // Y of red
    EXPECT_EQ(110, word(3));  // Cr of blue
    // The odd last pixel: its Y and chroma, and black for the missing one.
    EXPECT_EQ(126, word(4));
    EXPECT_EQ(128, word(5));
    // The missing pixel gets luma 16, which is black in limited range, and adds nothing to the
    // chroma of its pair.
    EXPECT_EQ(16, word(6));
    EXPECT_EQ(128, word(7));
  }
}

// Samples of dark content lie far from the sentinel: any sentinel left is a
// sample not written.
bool Holds(const khost::Image& image, int plane, int32_t row, int32_t i, bool deep) {
  // A deep sample counts as unwritten only if both of its bytes are 0xEE, so a half-written word
  // is not detected.
  return deep ? At<uint16_t>(image, plane, row, i) == 0xEEEE : image.Row(plane, row)[i] == kevra_test::kSentinel;
}

// The seed fixes the content, so two calls with the same arguments give equal images. Both
// dimensions may be odd; plane sizes are taken from the image and not computed here.
khost::Image DarkImage(int32_t w, int32_t h, int32_t format, uint64_t seed) {
  khost::Image image(w, h, format);
  kevra_test::Rng rng(seed);
  const bool deep = DescribePixelFormat(format).bitDepth > 8;
  const bool rgb = DescribePixelFormat(format).family == FormatFamily::Rgb;
  for (int p = 0; p < image.PlaneCount(); ++p)
    for (int32_t r = 0; r < image.Shape(p).rows; ++r) {
      uint8_t* row = image.Row(p, r);
      // Row bytes become a sample count. For packed RGB this includes the fourth channel, which is
      // filled with random data as well.
      const int32_t n = image.Shape(p).rowBytes / (deep ? 2 : 1);
      for (int32_t i = 0; i < n; ++i) {
        // RGB below 100; YCbCr near grey, dark.
        const uint32_t v = rgb ? rng.Below(100) : p == 0 ? 16 + rng.Below(80) : 118 + rng.Below(20);
        if (deep) {
          // The dark value goes into the high byte and noise into the low one. The largest RGB
          // word is 99 * 256 + 255 = 25599, far from 0xEEEE = 61166.
          const uint16_t wide = static_cast<uint16_t>(v * 256 + rng.Below(256));
          std::memcpy(row + 2 * i, &wide, 2);
        } else {
          row[i] = static_cast<uint8_t>(v);
        }
      }
    }
  return image;
}

TEST(RGBConvert, OddSizesLeaveNoSampleUnwritten) {
  struct Way {
    int32_t format;
    int output;
  };
  // RGB sources are tried with all four output choices. YCbCr sources convert to RGB, so output 0
  // is enough for them.
  std::vector<Way> ways;
  for (int32_t format : {PixelFormat::Rgb32, PixelFormat::Rgb64})
    for (int output = 0; output < 4; ++output) ways.push_back({format, output});
  for (int32_t format : {13, 14, 15, 58, 59, 60}) ways.push_back({format, 0});
  // Single pixels, rows and columns, then sizes just past multiples of 16 and 32, where a block
  // loop has to hand over to its tail handling.
  const kevra_test::Size sizes[] = {{1, 1}, {1, 7}, {7, 1}, {33, 17}, {34, 35}, {67, 65}};
  for (const Way& way : ways)
    for (const kevra_test::Size& size : sizes)
      for (int mt = 0; mt < 2; ++mt) {
        SCOPED_TRACE("format " + std::to_string(way.format) + " output " + std::to_string(way.output) + " size " +
                     std::to_string(size.width) + "x" + std::to_string(size.height) + " mt " + std::to_string(mt));
        // The last script value switches MT, so each size also runs with the frame split among
        // threads, including frames of a single row.
        Rig rig("RGBConvert", {1, 0, way.output, 0, mt});
        rig.Add(DarkImage(size.width, size.height, way.format, 3)).Started();
        const khost::Image& out = rig.Run(0);
        // Depth is taken from the output and not from the source, since it decides how the written
        // samples are read.
        const bool deep = DescribePixelFormat(out.Layout().format).bitDepth > 8;
        for (int p = 0; p < out.PlaneCount(); ++p)
          for (int32_t r = 0; r < out.Shape(p).rows; ++r)
            for (int32_t i = 0; i < out.Shape(p).rowBytes / (deep ? 2 : 1); ++i)
              ASSERT_FALSE(Holds(out, p, r, i, deep)) << "plane " << p << " row " << r << " sample " << i;
      }
}

// A 4:2:0 frame of flat 2 x 2 chroma comes back the same through each path and level.
TEST(RGBConvert, FlatChromaGivesTheSameRgbThroughEverySampling) {
  const int32_t w = 64, h = 48;
  kevra_test::Rng rng(5);
  // Codes 13, 14 and 15 are 4:4:4, 4:2:2 and 4:2:0 at 8 bits. The three images get the same random
  // luma, so only the chroma layout differs.
  khost::Image i444(w, h, 13), i422(w, h, 14), i420(w, h, 15);
  for (int32_t r = 0; r < h; ++r)
    for (int32_t x = 0; x < w; ++x) i444.Row(0, r)[x] = i422.Row(0, r)[x] = i420.Row(0, r)[x] =
        static_cast<uint8_t>(16 + rng.Below(200));
  // Chroma constant over the frame: every resampling keeps it exactly.
  for (khost::Image* image : {&i444, &i422, &i420})
    for (int p = 1; p < 3; ++p)
      for (int32_t r = 0; r < image->Shape(p).rows; ++r)
        std::memset(image->Row(p, r), p == 1 ? 90 : 170, static_cast<size_t>(image->Shape(p).rowBytes));
  // The comparison is made within one CPU level, never between levels, so levels may round
  // differently without failing here.
  for (const kevra_test::CpuLevelInfo& level : kevra_test::CpuLevels()) {
    SCOPED_TRACE(level.name);
    std::vector<std::vector<uint8_t>> outs;
    for (khost::Image* image : {&i444, &i422, &i420}) {
      Rig rig("RGBConvert", {1, 0, 0, 0, 1}, {.level = level.name});
      rig.Add(image->Clone()).Started();
      const khost::Image& out = rig.Run(0);
      std::vector<uint8_t> bytes;
      // Rows are copied one at a time and only for their 4 * w visible bytes, so row padding
      // cannot affect the comparison.
      for (int32_t r = 0; r < h; ++r) bytes.insert(bytes.end(), out.Row(0, r), out.Row(0, r) + 4 * w);
      outs.push_back(bytes);
    }
    EXPECT_EQ(outs[0], outs[1]);
    EXPECT_EQ(outs[0], outs[2]);
  }
}

// Sample i of a row at 8 bits or deep.
int32_t Get(const khost::Image& image, int plane, int32_t row, int32_t i, bool deep) {
  // Gives both depths one integer type, so the resampling arithmetic below can be written once.
  // Sums of two or four 16-bit samples fit easily in 32 bits.
  return deep ? At<uint16_t>(image, plane, row, i) : image.Row(plane, row)[i];
}
// The counterpart of Get. The value is cut to the sample size without clamping, so callers must
// pass one already in range; averages of samples are.
void Put(khost::Image& image, int plane, int32_t row, int32_t i, bool deep, int32_t v) {
  if (deep) {
    const uint16_t word = static_cast<uint16_t>(v);
    std::memcpy(image.Row(plane, row) + 2 * static_cast<size_t>(i), &word, 2);
  } else {
    image.Row(plane, row)[i] = static_cast<uint8_t>(v);
  }
}

// The conversions through 4:2:2 and 4:2:0 are the 4:4:4 conversion and the
// chroma steps with the rounding each level states, whatever way the filter
// goes through them: RGB to 4:2:x against the filter's 4:4:4 output resampled
// here, 4:2:x to RGB against the filter's RGB from the chroma resampled here.
TEST(RGBConvert, SubsampledWaysAreThe444ConversionAndTheStatedChromaSteps) {
  // All widths but one and all heights are odd, so the steps with a missing neighbour are
  // exercised. 33 x 17 gives 17 x 9 chroma samples.
  const kevra_test::Size sizes[] = {{33, 17}, {70, 35}, {67, 65}};
  for (const kevra_test::CpuLevelInfo& level : kevra_test::CpuLevels())
    for (bool deep : {false, true})
      for (const kevra_test::Size& size : sizes) {
        SCOPED_TRACE(std::string(level.name) + (deep ? " deep " : " 8-bit ") + std::to_string(size.width) + "x" +
                     std::to_string(size.height));
        const int32_t w = size.width, h = size.height, cw = (w + 1) / 2, ch = (h + 1) / 2;
        const bool vector = level.level >= CpuLevel::Sse2;
        // SSE2 and higher levels round averages up and the scalar level truncates them: 3 and 4
        // give 4 with SSE2 and 3 without.
        const int round = vector ? 1 : 0;
        // The horizontal step of deep data rounds up only from SSE4.1 on. At the levels between
        // SSE2 and SSE4.1 it truncates, while the vertical step still rounds up.
        const int roundDown444 = vector && (!deep || level.level >= CpuLevel::Sse41) ? 1 : 0;
        // The output belongs to the rig, which is destroyed when the lambda returns, so a clone
        // has to be handed out.
        const auto run = [&](khost::Image image, int output) {
          Rig rig("RGBConvert", {1, 0, output, 0, 1}, {.level = level.name});
          rig.Add(std::move(image)).Started();
          return rig.Run(0).Clone();
        };
        // RGB to 4:2:2 and 4:2:0.
        const khost::Image rgb = DarkImage(w, h, deep ? PixelFormat::Rgb64 : PixelFormat::Rgb32, 11);
        // Taking the filter's own 4:4:4 result as the reference keeps matrix rounding out of the
        // comparison, so the chroma steps can be checked for exact equality.
        const khost::Image full = run(rgb.Clone(), 0);
        const khost::Image yv16 = run(rgb.Clone(), 1), yv12 = run(rgb.Clone(), 3);
        for (int p = 1; p < 3; ++p)
          for (int32_t x = 0; x < cw; ++x) {
            // Averages columns 2x and 2x + 1. At an odd width the last column has no partner and
            // is paired with itself, which leaves it unchanged with either rounding.
            const auto down = [&](int32_t r) {
              const int32_t a = Get(full, p, r, 2 * x, deep), b = 2 * x + 1 < w ? Get(full, p, r, 2 * x + 1, deep) : a;
              return (a + b + roundDown444) >> 1;
            };
            for (int32_t r = 0; r < h; ++r) ASSERT_EQ(down(r), Get(yv16, p, r, x, deep)) << "4:2:2 plane " << p;
            for (int32_t k = 0; k < ch; ++k) {
              // 4:2:0 averages two values that were already rounded horizontally, so the order of
              // steps shows in the result. With rounding up, the rows 0, 1 and 0, 0 give 1 and 0,
              // then 1, whereas rounding the sum of all four once would give 0.
              const int32_t a = down(2 * k), b = 2 * k + 1 < h ? down(2 * k + 1) : a;
              ASSERT_EQ((a + b + round) >> 1, Get(yv12, p, k, x, deep)) << "4:2:0 plane " << p << " row " << k;
            }
          }
        // Luma must be identical for each output choice, as only chroma is subsampled.
        for (const khost::Image* out : {&yv16, &yv12})
          for (int32_t r = 0; r < h; ++r)
            ASSERT_EQ(0, std::memcmp(full.Row(0, r), out->Row(0, r), static_cast<size_t>(full.Shape(0).rowBytes)));

        // 4:2:0 and 4:2:2 to RGB.
        const khost::Image i420 = DarkImage(w, h, deep ? 60 : 15, 13);
        khost::Image i422(w, h, deep ? 59 : 14), i444(w, h, deep ? 58 : 13), j444(w, h, deep ? 58 : 13);
        const int32_t block = deep ? 8 : 16;
        // In the vector paths the last block of chroma samples, whether full or partial, truncates
        // and the blocks before it round up. For 17 samples at 8 bits this is ((17 + 15) / 16 - 1)
        // * 16 = 16; exactly 32 samples also give 16. A row that fits in one block has no rounded
        // part.
        const int32_t rounded = vector && cw > block ? ((cw + block - 1) / block - 1) * block : 0;
        for (int32_t r = 0; r < h; ++r) {
          std::memcpy(i422.Row(0, r), i420.Row(0, r), static_cast<size_t>(i420.Shape(0).rowBytes));
          std::memcpy(i444.Row(0, r), i420.Row(0, r), static_cast<size_t>(i420.Shape(0).rowBytes));
          std::memcpy(j444.Row(0, r), i420.Row(0, r), static_cast<size_t>(i420.Shape(0).rowBytes));
          for (int p = 1; p < 3; ++p) {
            const int32_t k = std::min(r / 2, ch - 1);
            // Each luma row takes three parts of its own chroma row and one part of the nearer
            // neighbour: the next one for odd rows, the previous one for even rows. At the top and
            // bottom the neighbour is the row itself, and (3a + a + 2) >> 2 gives back a.
            const int32_t other = r % 2 ? std::min(k + 1, ch - 1) : std::max(k - 1, 0);
            for (int32_t x = 0; x < cw; ++x)
              Put(i422, p, r, x, deep, (3 * Get(i420, p, k, x, deep) + Get(i420, p, other, x, deep) + 2) >> 2);
          }
        }
        const khost::Image i422Source = DarkImage(w, h, deep ? 59 : 14, 17);
        // Even columns copy the chroma sample and odd columns average it with the next one; the
        // last sample is its own neighbour. The index i counts chroma samples, as does the limit
        // in rounded.
        const auto up = [&](const khost::Image& from, khost::Image& to) {
          for (int32_t r = 0; r < h; ++r)
            for (int p = 1; p < 3; ++p)
              for (int32_t i = 0; i < cw; ++i) {
                const int32_t a = Get(from, p, r, i, deep), b = i + 1 < cw ? Get(from, p, r, i + 1, deep) : a;
                Put(to, p, r, 2 * i, deep, a);
                // At an odd width the last chroma sample covers one column only, and a second
                // write would fall outside the row.
                if (2 * i + 1 < w) Put(to, p, r, 2 * i + 1, deep, (a + b + (i < rounded ? 1 : 0)) >> 1);
              }
        };
        up(i422, i444);
        up(i422Source, j444);
        // j444 was first given the luma of the 4:2:0 image, so it is overwritten here with that of
        // the 4:2:2 source it is compared with.
        for (int32_t r = 0; r < h; ++r)
          std::memcpy(j444.Row(0, r), i422Source.Row(0, r), static_cast<size_t>(i422Source.Shape(0).rowBytes));
        const auto same = [&](const khost::Image& a, const khost::Image& b, const char* what) {
          for (int32_t r = 0; r < h; ++r)
            ASSERT_EQ(0, std::memcmp(a.Row(0, r), b.Row(0, r), static_cast<size_t>(a.Shape(0).rowBytes)))
                << what << " row " << r;
        };
        // Both sides run through the filter, so its matrix step cancels out and only the
        // upsampling can differ. The 4:2:0 case passes through both steps, vertical first and then
        // horizontal.
        same(run(i420.Clone(), 0), run(i444.Clone(), 0), "4:2:0");
        same(run(i422Source.Clone(), 0), run(j444.Clone(), 0), "4:2:2");
      }
}

// The destination code and, for a host that keeps colour information, the
// destination's matrix group (BT.709 and SMPTE 240M: 2, the others: 1) and
// range (full: 2, limited: 1); an RGB destination has neither (0).
TEST(RGBConvert, NegotiatedCodes) {
  struct Row {
    int32_t source;
    int matrix, full, output;
    int32_t want;
    int32_t space, range;
  };
  const Row rows[] = {
      {PixelFormat::Rgb32, 0, 1, 2, 39, 2, 2}, {PixelFormat::Rgb64, 0, 1, 2, 78, 2, 2},
      {PixelFormat::Rgb32, 2, 0, 3, 28, 2, 1}, {PixelFormat::Rgb32, 4, 1, 0, 33, 1, 2},
      {PixelFormat::Rgb32, 3, 0, 1, 14, 1, 1}, {PixelFormat::Rgb64, 1, 0, 3, 60, 1, 1},
      {15, 1, 0, 0, PixelFormat::Rgb32, 0, 0}, {42, 0, 0, 1, PixelFormat::Rgb32, 0, 0},
      {59, 1, 0, 0, PixelFormat::Rgb64, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.source);
    khost::ColorInfoProvider provider;
    provider.defaults = FrameColorInfo{{255, 255, 255, 255}, 3, 3};
    Rig rig("RGBConvert", {row.matrix, row.full, row.output, 0, 1});
    rig.Instance().ActivateFilterMod(&provider);
    rig.Add(khost::Image(16, 8, row.source));
    rig.Negotiate();
    EXPECT_EQ(row.want, rig.Instance().DestinationLayout().format);
    const FrameColorInfo& info = *provider.Lookup(rig.Instance().Destination().planes);
    EXPECT_EQ(row.space, info.colorSpace);
    EXPECT_EQ(row.range, info.colorRange);
  }
}

TEST(RGBConvert, ScriptCallAndSettingsText) {
  Rig rig("RGBConvert", {4, 1, 3, 0, 1});
  EXPECT_EQ("Config(4, 1, 3, 0, 1)", rig.Instance().ScriptCall());
  EXPECT_EQ(" Color matrix : BT.2020 Output YV12 Full Range YCbCr", rig.Instance().Describe());
  // Codes outside the matrices and outputs keep the settings they would replace.
  Rig bounded("RGBConvert", {9, 0, 7, 1, 0});
  EXPECT_EQ("Config(1, 0, 0, 1, 0)", bounded.Instance().ScriptCall());
  EXPECT_EQ(" Color matrix : BT.601 Autodetec Output YV24", bounded.Instance().Describe());
  // The codes are bytes: a script value keeps its low byte before the check.
  Rig low("RGBConvert", {256 + 2, 0, -256 + 3, 0, 0});
  EXPECT_EQ("Config(2, 0, 3, 0, 0)", low.Instance().ScriptCall());
}

}  // namespace

namespace {

// Matrix, range and detection rebuild the running filter's tables before the
// redraw; output and MT restart the chain; Cancel restores all five settings.
TEST(RGBConvertDialog, LiveChangesAndCancel) {
  // The test holds the instance directly instead of using a rig, because the preview callback has
  // to run frames while the dialog is open.
  auto module = kevra_test::LoadModule();
  khost::Instance inst(*module, module->Find("RGBConvert"));
  khost::ScriptedDesktop desktop;
  khost::RecordingPreview preview;
  inst.SetPreview(&preview);
  khost::MemoryClip clip(25, 1);
  // Two equal red pixels make the luma depend on the red weight alone, so a change of matrix is
  // visible in one byte.
  khost::Image red(2, 1, PixelFormat::Rgb32);
  const uint8_t px[8] = {0, 0, 255, 0, 0, 0, 255, 0};
  std::memcpy(red.Row(0, 0), px, 8);
  clip.Add(std::move(red));
  inst.Negotiate(clip.Layout(), 25, 1, clip.Count());
  // The filter must be running before the dialog opens, or there would be no tables for a matrix
  // change to rebuild.
  inst.Start();
  EXPECT_EQ(81, inst.Run(0, clip).Row(0, 0)[0]) << "BT.601 luma of red";
  int lumaAtRedraw = -1;
  // Runs a frame from within the redraw call, so it sees the tables as they are at that moment. A
  // rebuild that came after the redraw would leave the old 81 here, and -1 would mean no redraw
  // happened.
  preview.onRedraw = [&] { lumaAtRedraw = inst.Run(0, clip).Row(0, 0)[0]; };
  desktop.OnDialog(851, [](khost::DialogDriver& d) {
    EXPECT_EQ("KEVRA - RGBConvert", d.Caption());
    // The dialog must open showing the instance's default settings, Config(1, 0, 0, 0, 1).
    EXPECT_TRUE(d.Checked(8052));
    EXPECT_TRUE(d.Checked(8061));
    EXPECT_TRUE(d.Checked(8065));
    EXPECT_FALSE(d.Checked(8056));
    EXPECT_TRUE(d.Enabled(8057));
    d.Click(8051);  // BT.709
    d.Click(8064);  // YV12
    d.Ok();
  });
  EXPECT_EQ(0, inst.Configure(desktop.Parent()));
  // 16 + 219 * 0.2126 = 62.56, stored as 63; under BT.601 the same pixel gives 81.
  EXPECT_EQ(63, lumaAtRedraw) << "BT.709 luma of red, from the rebuilt tables";
  EXPECT_EQ("Config(0, 0, 3, 0, 1)", inst.ScriptCall());
  std::vector<khost::RecordingPreview::Call> calls;
  for (const auto& e : preview.events) calls.push_back(e.call);
  using Call = khost::RecordingPreview::Call;
  // The matrix click causes the redraw and the output click the restart, in the order they were
  // made. The button calls before and after belong to the opening and closing of the dialog.
  EXPECT_EQ((std::vector<Call>{Call::AttachButton, Call::RedrawFrame, Call::Restart, Call::AttachButton}), calls);

  desktop.OnDialog(851, [](khost::DialogDriver& d) {
    // Five controls are clicked so that the live settings move away from those saved by the first
    // dialog. Cancel must bring back exactly those saved values, not the defaults.
    for (int id : {8053, 8056, 8059, 8065, 8062}) d.Click(id);
    d.Cancel();
  });
  EXPECT_EQ(1, inst.Configure(desktop.Parent()));
  EXPECT_EQ("Config(0, 0, 3, 0, 1)", inst.ScriptCall()) << "Cancel restores the settings";
  // Catches problems noted while the dialog scripts ran, which would otherwise not fail the test.
  EXPECT_TRUE(desktop.Failures().empty());
  inst.End();
}

}  // namespace

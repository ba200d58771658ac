// IVTC's deinterlacing operations through a started filter: the rounding each
// forced CPU level and target gives the field blends of every layout (against
// the model of the level's rounding), and smart deinterlacing: a threshold of
// 255 is the identity, isolated and grouped combed points with and without map
// filtering, YUYV units (odd widths included), and the 4:2:0 chroma map rule.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ivtc_deinterlace_support.h"

namespace {

using namespace ivtctest;
using ivtcmodel::Rows;
using ivtcmodel::Rule;

// A filter started for frames of the layout at a host CPU level and MMX permission.
Started StartAt(const FrameLayout& layout, const char* level, bool mmx) {
  khost::HostOptions& options = kevra_test::InProcessHostModule().Options();
  const khost::HostOptions saved = options;
  options.cpuFeatures = khost::CpuFeaturesForLevel(level);
  options.mmx = mmx;
  Started s = StartFor(layout, Settings(0, 0, 0));
  options = saved;
  return s;
}

// Whether this processor has the level's own instruction set.
bool Runs(const std::string& level) {
  const CpuCaps caps = CpuCaps::FromFlags(khost::CpuFeaturesForLevel(level), true);
  if (level == "isse") return caps.integerSse;
  if (level == "sse2") return caps.sse2;
  if (level == "avx") return caps.avx;
  return true;
}

enum Layout { kRgb32, kYuyv, kUyvy, kPlane };

TEST(IvtcFieldBlend, EachForcedLevelAndTargetRoundsAsItsPathStates) {
  using namespace ivtcmodel;
  const struct {
    const char* level;
    bool mmx, aligned;
    Layout layout;
    int32_t width;
    bool trilinear, lumaOnly;
    Rule rule;
  } cases[] = {
      {"plain", false, true, kRgb32, 9, false, false, kPlainRgb32Bilinear},
      {"plain", false, true, kRgb32, 9, true, false, kPlainRgb32Trilinear},
      {"plain", true, false, kRgb32, 9, true, false, kMmx},
      {"isse", true, true, kRgb32, 9, false, false, kIsse},
      {"isse", true, true, kRgb32, 10, false, false, kIsse},
      {"isse", false, false, kRgb32, 9, true, false, kPlainRgb32Trilinear},
      {"sse2", true, true, kRgb32, 9, false, false, kVector},
      {"sse2", true, true, kRgb32, 9, true, false, kVector},
      {"sse2", true, false, kRgb32, 9, false, false, kIsse},
      {"sse2", true, false, kRgb32, 9, true, false, kMmx},
      {"sse2", false, false, kRgb32, 9, true, false, kPlainRgb32Trilinear},
      {"avx", true, true, kRgb32, 9, true, false, kVector},
      {"avx", true, false, kRgb32, 10, false, false, kIsse},
      {"plain", false, true, kYuyv, 9, false, false, kPlain},
      {"plain", false, true, kYuyv, 9, true, false, kPlain},
      {"sse2", true, true, kYuyv, 9, false, false, kVector},
      {"sse2", true, false, kYuyv, 9, true, false, kMmx},
      {"sse2", true, false, kYuyv, 8, false, false, kIsse},
      {"avx", true, true, kYuyv, 9, true, true, kPlainYuyvLuma},
      {"sse2", true, true, kYuyv, 9, false, true, kPlainYuyvLuma},
      {"sse2", true, true, kUyvy, 9, true, true, kPlainUyvyLuma},
      {"sse2", true, true, kUyvy, 10, true, false, kVector},
      {"isse", true, false, kUyvy, 10, false, false, kIsse},
      {"isse", true, false, kPlane, 18, false, false, kPlain},
      {"isse", true, false, kPlane, 20, false, false, kIsse},
      {"isse", true, false, kPlane, 24, false, false, kIsse},
      {"isse", true, false, kPlane, 18, true, false, kPlain},
      {"isse", true, false, kPlane, 20, true, false, kMmx},
      {"sse2", true, true, kPlane, 18, false, false, kVector},
      {"avx", true, true, kPlane, 18, true, false, kVector},
  };
  for (const auto& c : cases) {
    if (!Runs(c.level)) continue;
    const int32_t format = c.layout == kRgb32 ? 8 : c.layout == kYuyv ? 11 : c.layout == kUyvy ? 10 : 15;
    const int32_t height = 12, n = height / 2;
    khost::Image x = kevra_test::SeededImage(c.width, height, format, 1);
    khost::Image y = kevra_test::SeededImage(c.width, height, format, 2);
    khost::Image out(c.width, height, format);
    Started s = StartAt(x.Layout(), c.level, c.mmx);
    const WovenFields f = Weave(x, y, out);
    ivtctest::Blend(*s.filter, format, f, 0, c.width, n, c.trilinear, c.lumaOnly, c.aligned);
    EXPECT_EQ(Blend(WovenRows(x, y, 0), c.trilinear, c.rule), RowsOf(out, 0))
        << c.level << (c.mmx ? " mmx" : "") << (c.aligned ? " aligned" : "") << " layout " << c.layout << " width "
        << c.width << (c.trilinear ? " trilinear" : " bilinear") << (c.lumaOnly ? " luma only" : "");
    EXPECT_TRUE(out.GuardsIntact());
  }
}

// The stated values: a bilinear row between 10 and 11, a trilinear middle row
// of 0, 0, 1, and a trilinear first row from 10 and 11.
TEST(IvtcFieldBlend, StatedValues) {
  const struct {
    const char* level;
    bool mmx, aligned, trilinear;
    uint8_t first, odd, even;  // frame row 0, the odd rows, the other even rows
    int32_t row;               // the output row looked at
    uint8_t want;
  } cases[] = {{"plain", false, true, false, 0, 10, 11, 1, 10}, {"isse", false, false, false, 0, 10, 11, 1, 11},
               {"sse2", false, true, false, 0, 10, 11, 1, 11},  {"plain", false, true, true, 0, 0, 1, 1, 0},
               {"plain", true, false, true, 0, 0, 1, 1, 0},     {"sse2", true, true, true, 0, 0, 1, 1, 1},
               {"sse2", false, false, true, 0, 0, 1, 1, 0},     {"plain", false, true, true, 10, 11, 11, 0, 11},
               {"plain", true, false, true, 10, 11, 11, 0, 10}, {"sse2", true, true, true, 10, 11, 11, 0, 11},
               {"avx", true, true, true, 10, 11, 11, 0, 11}};
  for (const auto& c : cases) {
    if (!Runs(c.level)) continue;
    khost::Image frame(16, 8, 15), out(16, 8, 15);
    const RunPlane p = RunOrder(frame, 0);
    for (int32_t k = 0; k < 8; ++k) std::memset(p.Row(k), k == 0 ? c.first : k % 2 == 1 ? c.odd : c.even, 16);
    Started s = StartAt(frame.Layout(), c.level, c.mmx);
    const WovenFields f = Weave(frame, frame, out);
    ivtctest::Blend(*s.filter, 15, f, 0, 16, 4, c.trilinear, false, c.aligned);
    EXPECT_EQ(c.want, RunOrder(out, 0).Row(c.row)[5])
        << c.level << (c.mmx ? " mmx" : "") << (c.aligned ? " aligned" : "") << (c.trilinear ? " trilinear" : " bilinear")
        << " row " << c.row;
  }
}

// --- Smart deinterlacing

const int32_t kFormats[] = {8, 11, 10, 15};

TEST(IvtcSmartDeinterlace, ThresholdOf255IsTheWovenFrame) {
  for (int32_t format : kFormats)
    for (int32_t width : {16, 21})
      for (bool yOnly : {false, true})
        for (bool trilinear : {false, true})
          for (bool filtering : {false, true}) {
            const int32_t height = 24;
            khost::Image x = kevra_test::SeededImage(width, height, format, 1);
            khost::Image y = kevra_test::SeededImage(width, height, format, 2);
            khost::Image ax = kevra_test::SeededImage(width, height, 8, 3);
            khost::Image ay = kevra_test::SeededImage(width, height, 8, 4);
            khost::Image out(width, height, format);
            Started s = StartAt(x.Layout(), "native", true);
            Smart(*s.filter, format, Weave(x, y, out), width, height / 2, 255, trilinear, filtering, AnalysisOf(ax, ay),
                  yOnly);
            for (int p = 0; p < PlanesOf(x); ++p)
              EXPECT_EQ(WovenRows(x, y, p), RowsOf(out, p)) << "format " << format << " width " << width << " plane "
                                                            << p << (yOnly ? " y only" : "") << (filtering ? " filtered" : "");
          }
}

// An RGB32 frame of 100 (fourth byte 77) with combed rows in a patch and one
// combed point alone; with map filtering the point stays, without it only the
// combed points are replaced.
TEST(IvtcSmartDeinterlace, CombedPointsAloneAndInGroups) {
  const int32_t width = 40, height = 32;
  for (const char* level : {"plain", "sse2"}) {
    if (!Runs(level)) continue;
    for (bool trilinear : {false, true})
      for (bool filtering : {false, true}) {
        const std::string what = std::string(level) + (trilinear ? " trilinear" : " bilinear") +
                                 (filtering ? " filtered" : "");
        khost::Image frame(width, height, 8), out(width, height, 8);
        const RunPlane p = RunOrder(frame, 0);
        const auto pixel = [&](int32_t k, int32_t x) { return p.Row(k) + 4 * x; };
        for (int32_t k = 0; k < height; ++k)
          for (int32_t x = 0; x < width; ++x) {
            uint8_t* px = pixel(k, x);
            const uint8_t v = k >= 8 && k < 20 && x >= 8 && x < 20 && k % 2 == 1 ? 200 : 100;
            px[0] = px[1] = px[2] = v;
            px[3] = 77;
          }
        std::memset(pixel(25, 30), 200, 3);
        Started s = StartAt(frame.Layout(), level, true);
        Smart(*s.filter, 8, Weave(frame, frame, out), width, height / 2, 25, trilinear, filtering, {}, false);
        const RunPlane o = RunOrder(out, 0);
        // The lone point: its blend is 150 in every rounding; the fourth byte 0
        // from the plain bilinear blend, the centre row's from the plain trilinear one.
        const uint8_t fourth = std::string(level) == "plain" && !trilinear ? 0 : 77;
        const std::vector<uint8_t> lone = filtering ? std::vector<uint8_t>{200, 200, 200, 77}
                                                    : std::vector<uint8_t>{150, 150, 150, fourth};
        EXPECT_EQ(lone, std::vector<uint8_t>(o.Row(25) + 120, o.Row(25) + 124)) << what;
        // Inside the patch a combed row's point is replaced, by a block with filtering.
        EXPECT_EQ(150, o.Row(13)[4 * 13]) << what;
        EXPECT_EQ(fourth, o.Row(13)[4 * 13 + 3]) << what;
        // Every other pixel outside the patch and its grown border is the frame's.
        for (int32_t k = 0; k < height; ++k)
          for (int32_t x = 0; x < width; ++x) {
            const bool near = k >= 6 && k < 22 && x >= 6 && x < 22;
            if (near || (k == 25 && x == 30)) continue;
            ASSERT_EQ(0, std::memcmp(pixel(k, x), o.Row(k) + 4 * x, 4)) << what << " row " << k << " pixel " << x;
          }
        // The patch's first row is not combed: only a grown block brings its blend in.
        EXPECT_EQ(filtering ? (trilinear ? 125 : 150) : 100, o.Row(8)[4 * 14]) << what;
      }
  }
}

// YUYV frames of luma 100 and chroma changing row by row: a unit is replaced,
// chroma with it, when either of its pixels is marked; the last pixel of an
// odd width is marked too.
TEST(IvtcSmartDeinterlace, PackedUnitsFollowEitherPixel) {
  for (int32_t width : {12, 11})
    for (bool yOnly : {false, true}) {
      const int32_t height = 16, units = (width + 1) / 2;
      const int32_t marked = yOnly ? width - 1 : 5;  // the pixel combed in the map
      khost::Image frame(width, height, 11), out(width, height, 11), analysis(width, height, 8);
      const RunPlane p = RunOrder(frame, 0), a = RunOrder(analysis, 0);
      for (int32_t k = 0; k < height; ++k) {
        for (int32_t j = 0; j < units; ++j) {
          uint8_t* u = p.Row(k) + 4 * j;
          u[0] = u[2] = 100;
          u[1] = static_cast<uint8_t>(k % 2 == 0 ? 60 : 100);
          u[3] = static_cast<uint8_t>(k % 2 == 0 ? 160 : 120);
        }
        std::memset(a.Row(k), 100, static_cast<size_t>(a.rowBytes));
      }
      if (yOnly) p.Row(5)[4 * (marked / 2) + 2 * (marked % 2)] = 200;
      else std::memset(a.Row(5) + 4 * marked, 200, 3);
      Started s = StartAt(frame.Layout(), "plain", true);
      Smart(*s.filter, 11, Weave(frame, frame, out), width, height / 2, 25, false, false, AnalysisOf(analysis, analysis),
            yOnly);
      const RunPlane o = RunOrder(out, 0);
      for (int32_t k = 0; k < height; ++k)
        for (int32_t j = 0; j < units; ++j) {
          std::vector<uint8_t> want(p.Row(k) + 4 * j, p.Row(k) + 4 * j + 4);
          if (k == 5 && j == marked / 2) {
            // From the blend of rows 5 and 6: the luma only with Y only, else every byte.
            if (yOnly) want[2 * (marked % 2)] = 150;
            else want = {100, 80, 100, 140};
          }
          EXPECT_EQ(want, std::vector<uint8_t>(o.Row(k) + 4 * j, o.Row(k) + 4 * j + 4))
              << "width " << width << (yOnly ? " y only" : "") << " row " << k << " unit " << j;
        }
    }
}

// 4:2:0 chroma sample (2i, j) follows map rows 4i and 4i + 2, sample (2i + 1, j)
// rows 4i + 1 and 4i + 3, each at columns 2j and 2j + 1; with Y only the chroma is woven.
TEST(IvtcSmartDeinterlace, PlanarChromaFollowsTheLumaRowsOfItsField) {
  const int32_t width = 16, height = 16;
  for (bool yOnly : {false, true}) {
    khost::Image frame(width, height, 15), out(width, height, 15), analysis(width, height, 8);
    const RunPlane luma = RunOrder(frame, 0), a = RunOrder(analysis, 0);
    for (int32_t k = 0; k < height; ++k) {
      std::memset(luma.Row(k), 100, width);
      std::memset(a.Row(k), 100, static_cast<size_t>(a.rowBytes));
    }
    for (int plane : {1, 2}) {
      const RunPlane c = RunOrder(frame, plane);
      for (int32_t k = 0; k < c.rows; ++k)
        std::memset(c.Row(k), plane == 1 ? 40 + 10 * k : 200 - 10 * k, static_cast<size_t>(c.rowBytes));
    }
    // Map points at rows 2 and 13 (2F - 3): from the analysis, or with Y only from the luma.
    for (const auto& [k, x] : {std::pair{2, 5}, std::pair{13, 9}}) {
      if (yOnly) luma.Row(k)[x] = 200;
      else std::memset(a.Row(k) + 4 * x, 200, 3);
    }
    Started s = StartAt(frame.Layout(), "plain", true);
    Smart(*s.filter, 15, Weave(frame, frame, out), width, height / 2, 25, false, false, AnalysisOf(analysis, analysis),
          yOnly);
    for (int plane : {1, 2}) {
      Rows want = RowsOf(frame, plane);
      if (!yOnly) {
        // The blend of chroma row 0 with row 1, and the last row's copy of row 6's.
        want[0][2] = plane == 1 ? 45 : 195;
        want[7][4] = plane == 1 ? 105 : 135;
      }
      EXPECT_EQ(want, RowsOf(out, plane)) << "plane " << plane << (yOnly ? " y only" : "");
    }
  }
}

}  // namespace

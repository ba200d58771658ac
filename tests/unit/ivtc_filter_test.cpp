// What IVTC's Start decides and how one frame is analysed: the HD mode, the
// buffers of small HD frames, the row order and entries of the analysis copy,
// the analysed rows, the polarity of the pair measurement, and job codes that
// no pass issues.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "filters/ivtc/telecine_ranges.h"
#include "ivtc_support.h"
#include "test_images.h"

namespace {

using ivtctest::Analyse;
using ivtctest::FrameOf;
using ivtctest::Settings;
using ivtctest::StartFor;

khost::Image Noise(int32_t width, int32_t height, int32_t format, uint32_t seed) {
  return kevra_test::SeededImage(width, height, format, seed);
}

TEST(IvtcStart, HdModeIsForLarge420Only) {
  const struct {
    int32_t format, w, h;
    bool hd;
  } cases[] = {{15, 720, 480, false}, {15, 720, 600, true},  {15, 800, 480, true},
               {11, 720, 600, false}, {47, 1920, 1080, true}, {8, 1920, 1080, false}};
  for (const auto& c : cases) {
    auto s = StartFor(khost::Image(c.w, c.h, c.format).Layout());
    EXPECT_EQ(c.hd, s->HdMode()) << c.format << " " << c.w << "x" << c.h;
  }
}

// HD frames smaller than the 720x480 analysis in one direction: every HD pass
// runs within the buffers (the sanitizer builds check the bytes).
TEST(IvtcStart, SmallHdFramesHaveRoomForTheHdWork) {
  for (const auto& size : {std::pair{800, 8}, std::pair{352, 600}, std::pair{802, 12}}) {
    for (int mt : {0, 1}) {
      SCOPED_TRACE(std::to_string(size.first) + "x" + std::to_string(size.second));
      khost::Image a = Noise(size.first, size.second, 15, 1), b = Noise(size.first, size.second, 15, 2);
      auto s = StartFor(a.Layout(), Settings(0, 0, mt));
      ASSERT_TRUE(s->HdMode());
      const ivtctest::Analysis r = Analyse(*s.filter, a, b);
      EXPECT_EQ(size_t{720 * 480 * 4}, r.image.size());
      EXPECT_NE(0u, r.frame.differenceTotal);
    }
  }
}

// The analysis copy of a packed frame is in history entry k, its row 0 the
// frame's last host row: rows of luma 16 + y with neutral chroma come out grey
// by the luma line, floor(74.496 (Y - 16) + 32.5) >> 6.
TEST(IvtcAnalysis, TheCopyStartsFromTheLastHostRow) {
  for (int32_t format : {11, 10}) {
    const int32_t w = 6, h = 12;
    khost::Image img(w, h, format);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t j = 0; j < 3; ++j) {
        uint8_t* p = img.Row(0, y) + 4 * j;
        const uint8_t luma = static_cast<uint8_t>(16 + 20 * y), yuyv[4] = {luma, 128, luma, 128},
                      uyvy[4] = {128, luma, 128, luma};
        std::memcpy(p, format == 11 ? yuyv : uyvy, 4);
      }
    auto s = StartFor(img.Layout());
    HostFrame frame = FrameOf(img);
    const AnalysisImage a = s->Analysis().PrepareAnalysis(frame, 7);
    EXPECT_EQ(s->History().Entry(7).image, a.rows);
    for (int32_t r = 0; r < h; ++r) {
      const int32_t y = h - 1 - r;
      const int grey = std::min(255, static_cast<int>(std::floor(74.496 * (20 * y) + 32.5)) >> 6);
      for (int32_t x = 0; x < w; ++x) {
        const uint8_t* px = a.rows + r * a.pitch + 4 * x;
        ASSERT_EQ((std::vector<int>{grey, grey, grey, 0}), (std::vector<int>{px[0], px[1], px[2], px[3]}))
            << format << " row " << r << " x " << x;
      }
    }
  }
}

// In HD mode the measurements read the 720x480 copy; the full-size copy is
// made for the output stage's deinterlacing, so only for a separate output.
// A flat frame of luma 116 and neutral chroma comes out grey 116.
TEST(IvtcAnalysis, HdModeMakesTheFullSizeCopyForASeparateOutputOnly) {
  const int32_t w = 800, h = 16;
  khost::Image img(w, h, 15);
  for (int p = 0; p < 3; ++p)
    for (int32_t y = 0; y < img.Shape(p).rows; ++y)
      std::memset(img.Row(p, y), p == 0 ? 116 : 128, size_t(img.Shape(p).rowBytes));
  for (int disableDeinterlace : {1, 0}) {
    SCOPED_TRACE(disableDeinterlace ? "in place" : "separate");
    auto s = StartFor(img.Layout(), {1, 15, 2, 4, 25, 0, 0, 1, disableDeinterlace, 0, 0, 0, 0, 0, 0, 1, std::string()});
    ASSERT_TRUE(s->HdMode());
    uint8_t* copy = s->History().Entry(3).image;
    std::memset(copy, 0xEE, size_t(4) * w);
    HostFrame frame = FrameOf(img);
    s->Analysis().PrepareAnalysis(frame, 3);
    for (int32_t x = 0; x < w; ++x)
      ASSERT_EQ(disableDeinterlace ? 0xEE : 116, copy[4 * x + 1]) << x;
  }
}

// An RGB32 frame is measured where it is, from its last row.
TEST(IvtcAnalysis, Rgb32IsReadInPlace) {
  khost::Image img = Noise(10, 8, 8, 3);
  auto s = StartFor(img.Layout());
  HostFrame frame = FrameOf(img);
  const AnalysisImage a = s->Analysis().PrepareAnalysis(frame, 0);
  EXPECT_EQ(img.Row(0, 7), a.rows);
  EXPECT_EQ(-img.Pitch(0), a.pitch);
  EXPECT_EQ(nullptr, s->History().Entry(0).image);
}

// An odd-width 4:2:0 frame converts every pair from the frame alone: the same
// copy after the work buffers held something else.
TEST(IvtcAnalysis, AnOddWidth420CopyDependsOnTheFrameAlone) {
  khost::Image a = Noise(9, 16, 15, 4), b = Noise(9, 16, 15, 5);
  auto s = StartFor(a.Layout());
  HostFrame fa = FrameOf(a), fb = FrameOf(b);
  const std::vector<uint8_t> first = ivtctest::Rows(s->Analysis().PrepareAnalysis(fa, 0));
  s->Analysis().PrepareAnalysis(fb, 0);
  EXPECT_EQ(first, ivtctest::Rows(s->Analysis().PrepareAnalysis(fa, 1)));
}

// Combing inside the rows that lines removed leaves out is not measured: 2L
// rows at each end of the frame.
TEST(IvtcAnalysis, LinesRemovedLeaveOutRowsAtBothEnds) {
  const int32_t w = 16, h = 40;
  // Flat frames but for alternating rows in the first and the last four host rows.
  const auto frame = [&]() {
    khost::Image img(w, h, 8);
    for (int32_t y = 0; y < h; ++y) {
      const bool edge = y < 4 || y >= h - 4;
      std::memset(img.Row(0, y), edge && y % 2 ? 200 : 60, static_cast<size_t>(4 * w));
    }
    return img;
  };
  khost::Image a = frame(), b = frame();
  for (int removed : {0, 1, 2}) {
    auto s = StartFor(a.Layout(), Settings(removed));
    const ivtctest::Analysis r = Analyse(*s.filter, a, b);
    EXPECT_EQ(removed == 2, r.frame.differenceTotal == 0) << removed;
    EXPECT_EQ(removed == 2, r.cumulative[4] == 0) << removed;
    // Every colour byte of the analysed rows: 6 per pixel and field row.
    EXPECT_EQ(uint32_t(6 * w * (h - 4 * removed) / 2), r.cumulative[0]) << removed;
  }
}

// Normal polarity weaves the earlier frame's bottom field (host rows 1, 3, ...)
// with the later one's top field; inverted, the later frame's bottom with the
// earlier one's top.
TEST(IvtcAnalysis, PolarityChoosesTheFieldsOfThePair) {
  const int32_t w = 8, h = 16;
  khost::Image earlier(w, h, 8), later(w, h, 8);
  for (int32_t y = 0; y < h; ++y) {
    std::memset(earlier.Row(0, y), y % 2 ? 100 : 200, static_cast<size_t>(4 * w));
    std::memset(later.Row(0, y), 100, static_cast<size_t>(4 * w));
  }
  for (int invert : {0, 1}) {
    auto s = StartFor(earlier.Layout(), Settings(0, invert));
    const ivtctest::Analysis r = Analyse(*s.filter, earlier, later);
    EXPECT_EQ(invert == 1, r.pair.differenceTotal > 0) << invert;
    EXPECT_EQ(invert == 1, r.pair.combSum > 0) << invert;
    // Bottom fields agree, top fields are 100 apart in every colour byte.
    EXPECT_EQ(0u, r.pair.bottomSad);
    EXPECT_EQ(uint32_t(3 * 100 * w * h / 2), r.pair.topSad);
  }
}

// Frames measured where they are (RGB32) step each with its own pitch: a pair
// of frames laid out top-down and bottom-up, with pitches of their own,
// measures as the same pair laid out alike.
TEST(IvtcAnalysis, EachFrameStepsWithItsOwnPitch) {
  const auto frames = [](khost::LayoutOptions first, khost::LayoutOptions second) {
    return std::pair{kevra_test::SeededImage(40, 32, 8, 7, first), kevra_test::SeededImage(40, 32, 8, 8, second)};
  };
  auto alike = frames({}, {});
  auto mixed = frames({.bottomUp = true, .extraPitch = 64}, {.extraPitch = 192});
  auto s = StartFor(alike.first.Layout());
  const ivtctest::Analysis want = Analyse(*s.filter, alike.first, alike.second);
  const ivtctest::Analysis got = Analyse(*s.filter, mixed.first, mixed.second);
  EXPECT_EQ(want.image, got.image);
  EXPECT_EQ(want.masked, got.masked);
  EXPECT_EQ(want.pair.differenceTotal, got.pair.differenceTotal);
  EXPECT_EQ(want.pair.combSum, got.pair.combSum);
  EXPECT_EQ(want.pair.topSad, got.pair.topSad);
  EXPECT_EQ(want.pair.bottomSad, got.pair.bottomSad);
  EXPECT_NE(0u, want.pair.topSad);
}

// The newest frame's measurements side by side in shared rounds are those of
// the passes one after another, each in buffers of the test's own.
TEST(IvtcAnalysis, TheNewestFrameMeasuresAsItsPassesOneByOne) {
  for (int32_t format : {8, 11, 15}) {
    for (int invert : {0, 1}) {
      SCOPED_TRACE(std::to_string(format) + (invert ? " inverted" : ""));
      const int32_t w = 37, h = 40;
      khost::Image a = Noise(w, h, format, 11), b = Noise(w, h, format, 12);
      auto s = StartFor(a.Layout(), Settings(0, invert));
      const ivtctest::Analysis together = Analyse(*s.filter, a, b);

      HostFrame fa = FrameOf(a), fb = FrameOf(b);
      const AnalysisImage ea = s->Analysis().PrepareAnalysis(fa, 5), eb = s->Analysis().PrepareAnalysis(fb, 6);
      const int64_t pitch = 4 * w + 12, stride = ivtc::CombMapStride(w);
      std::vector<uint8_t> diff(static_cast<size_t>(pitch * h)), map(static_cast<size_t>(stride * h)),
          work(map.size()), maskedA(diff.size()), maskedB(diff.size());
      uint32_t cumulative[256];
      const int32_t f = h / 2;
      ivtc::Analysis& analysis = s->Analysis();
      const auto measure = [&](const uint8_t* a, const uint8_t* b, int64_t aPitch, int64_t bPitch, uint8_t* masked) {
        ivtc::CombMeasurement m{{a, b, aPitch, bPitch, map.data(), stride, diff.data(), pitch, w, f, 15},
                                work.data(),
                                masked,
                                masked != nullptr ? pitch : 0,
                                {}};
        analysis.MeasureComb(m, &cumulative);
        return m.sums;
      };
      measure(ea.rows, ea.rows + ea.pitch, ea.pitch, ea.pitch, maskedA.data());
      const ivtc::CombSums frame = measure(eb.rows, eb.rows + eb.pitch, eb.pitch, eb.pitch, maskedB.data());
      const AnalysisImage& bottomOf = invert ? eb : ea;
      const AnalysisImage& topOf = invert ? ea : eb;
      const ivtc::CombSums pair = measure(bottomOf.rows, topOf.rows + topOf.pitch, bottomOf.pitch, topOf.pitch, nullptr);
      EXPECT_EQ(frame.differenceTotal, together.frame.differenceTotal);
      EXPECT_EQ(frame.combSum, together.frame.combSum);
      EXPECT_TRUE(std::equal(cumulative, cumulative + 256, together.cumulative));
      EXPECT_EQ(pair.differenceTotal, together.pair.differenceTotal);
      EXPECT_EQ(pair.combSum, together.pair.combSum);
      EXPECT_EQ(analysis.FieldSad({ea.rows, eb.rows, ea.pitch, eb.pitch}, w, f), together.pair.bottomSad);
      EXPECT_EQ(analysis.FieldSad({ea.rows + ea.pitch, eb.rows + eb.pitch, ea.pitch, eb.pitch}, w, f),
                together.pair.topSad);
      EXPECT_EQ(analysis.FieldSad({maskedA.data(), maskedB.data(), pitch, pitch}, w, f), together.pair.maskSad);
      std::vector<uint8_t> masked;
      for (int32_t y = 0; y < h; ++y) masked.insert(masked.end(), &maskedB[size_t(y * pitch)], &maskedB[size_t(y * pitch + 4 * w)]);
      EXPECT_EQ(masked, together.masked);
    }
  }
}

// Codes that no pass issues, codes past the table, and the codes of passes
// when no round of theirs is running (a comb pass, a sum pass, a blend) run nothing.
TEST(IvtcJobs, CodesOutsideThePassesDoNothing) {
  khost::Image img = Noise(16, 32, 11, 6);
  auto s = StartFor(img.Layout());
  HostFrame frame = FrameOf(img);
  s->Analysis().PrepareAnalysis(frame, 2);
  const std::vector<uint8_t> before(s->History().Entry(2).image, s->History().Entry(2).image + 64 * 32);
  for (int code : {2, 3, 6, 7, 64, 200, 255, 29, 33, 19}) {
    ThreadJob job{};
    job.function = &ivtc::IVTCFilter::RunJob;
    job.context = static_cast<FilterBase*>(s.filter);
    job.code = static_cast<uint8_t>(code);
    ivtc::IVTCFilter::RunJob(&job);
  }
  EXPECT_EQ(before, std::vector<uint8_t>(s->History().Entry(2).image, s->History().Entry(2).image + 64 * 32));
}

// The manual ranges keep the code of each line, which names a phase and, from
// 5 on, the inverse polarity; every Start reads them anew, manual mode only.
TEST(IvtcStart, ManualRangesHoldTheSequenceCodes) {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("ivtc_manual_" + std::to_string(::getpid()) + ".txt"))
                               .string();
  std::ofstream(path) << "100 200 7\n-10\n300 400 4\n";
  khost::Image img(16, 16, 15);
  auto s = StartFor(img.Layout(), {1, 15, 2, 4, 25, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1, 1, path});
  const FrameRangeTable& t = s->History().ManualRanges();
  ASSERT_EQ(2, t.count);
  EXPECT_EQ((std::vector<uint32_t>{100, 200, 290, 390}), (std::vector<uint32_t>{t.first[0], t.last[0], t.first[1], t.last[1]}));
  const ivtc::TelecinePhase seven = ivtc::PhaseOfCode(t.value[0]), four = ivtc::PhaseOfCode(t.value[1]);
  EXPECT_EQ(2, seven.phase);
  EXPECT_TRUE(seven.inverse);
  EXPECT_EQ(4, four.phase);
  EXPECT_FALSE(four.inverse);
  s.instance->Script({1, 15, 2, 4, 25, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 1, path});
  s.instance->Start();
  EXPECT_EQ(0, s->History().ManualRanges().count);
  std::remove(path.c_str());
}

// The state Start leaves for the history and the plans.
TEST(IvtcStart, InitialHistoryAndPlanState) {
  khost::Image img(16, 16, 15);
  auto s = StartFor(img.Layout());
  const IVTCHistoryRings& rings = s->History().Rings();
  for (int k = 0; k < 10; ++k) {
    EXPECT_EQ(k, rings.groupMap[k]);
    EXPECT_EQ(k, rings.examinationMap[k]);
    EXPECT_NE(nullptr, s->History().Entry(k).image);
  }
  EXPECT_EQ((std::vector<int>{0, 1}), (std::vector<int>{rings.maskedSelector[0], rings.maskedSelector[1]}));
  EXPECT_EQ((std::vector<int>{8, 9}), (std::vector<int>{rings.newestPair[0], rings.newestPair[1]}));
  const IVTCPlanState& plan = s->History().Plan();
  EXPECT_EQ((std::vector<int>{5, 5, 5, 5, 0, 0, 0}),
            (std::vector<int>{plan.secondRepeatPos, plan.firstRepeatPos, plan.lastDrop, plan.otherDrop,
                              plan.patternHold, plan.planDue, plan.outputPosition}));
  const IVTCManualPlanState& manual = s->History().ManualPlan();
  EXPECT_EQ((std::vector<int>{0, 0, 9999, 2, 2, 0}),
            (std::vector<int>{manual.position, manual.ringOffset, manual.plan.lastRange, manual.plan.currentPhase,
                              manual.plan.previousPhase, manual.plan.inRange}));
}

}  // namespace

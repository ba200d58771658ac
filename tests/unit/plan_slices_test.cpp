/*
 * Checks how PlanSlices divides a frame's rows into bands for threads, writing one record per band
 * into the caller's array and returning how many it wrote. The band table fixes where luma rows
 * are cut; further tests derive the chroma rows, widths and row units that go with a cut.
 * SliceFormatFor turns a format family into the shifts and row rule that PlanSlices takes, and its
 * own table is checked last. Only records below the returned count carry a plan.
 */
#include "frame/plan_slices.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Half open: end is the first row after the band, so it equals the next band's first.
struct Band {
  int32_t first, end;
};

struct PlanCase {
  int32_t height;
  uint8_t threads;
  std::vector<Band> bands;
};

// All bands but the last are step rows high, and the last runs to lastEnd. Repeat(6, 16, 100) ends
// with 64 to 80 and 80 to 100.
std::vector<Band> Repeat(int count, int32_t step, int32_t lastEnd) {
  std::vector<Band> v;
  for (int k = 0; k < count - 1; ++k) v.push_back({k * step, (k + 1) * step});
  v.push_back({(count - 1) * step, lastEnd});
  return v;
}

TEST(PlanSlices, BandTable) {
  const PlanCase cases[] = {
      {33, 2, {{0, 33}}},
      {40, 4, {{0, 16}, {16, 40}}},
      {48, 2, {{0, 24}, {24, 48}}},
      {50, 2, {{0, 28}, {28, 50}}},
      {64, 128, {{0, 16}, {16, 32}, {32, 64}}},
      {100, 8, Repeat(6, 16, 100)},
      {480, 8, Repeat(8, 60, 480)},
      {1080, 12, Repeat(12, 92, 1080)},
      {1080, 16, Repeat(16, 68, 1080)},
      {1080, 15, Repeat(15, 72, 1080)},
      {576, 15, Repeat(14, 40, 576)},
      {480, 15, Repeat(15, 32, 480)},
      {1080, 0, {{0, 1080}}},
      {1080, 1, {{0, 1080}}},
  };
  for (const PlanCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.height << " rows on " << int{c.threads} << " threads");
    SliceRecord records[kMaxSlices]{};
    // Both thread arguments are equal here, which keeps the single-band fallback tested further
    // down out of play.
    const uint8_t count = PlanSlices(records, c.threads, c.threads, 64, c.height, 0, 0, RowRule::Planar, 8);
    // Must stop on a mismatch, since the loop indexes the expected bands by count.
    ASSERT_EQ(c.bands.size(), count);
    for (int k = 0; k < count; ++k) {
      EXPECT_EQ(c.bands[k].first, records[k].sourceFirstRow) << "band " << k;
      EXPECT_EQ(c.bands[k].end, records[k].sourceEndRow) << "band " << k;
      EXPECT_EQ(records[k].sourceFirstRow, records[k].destinationFirstRow);
      EXPECT_EQ(records[k].sourceEndRow, records[k].destinationEndRow);
      // A plan of one band has both flags set.
      EXPECT_EQ(k == 0, records[k].firstBand != 0);
      EXPECT_EQ(k == count - 1, records[k].lastBand != 0);
    }
    // Zero threads count as one; short frames may use fewer bands than threads.
    EXPECT_LE(count, c.threads < 1 ? 1 : c.threads);
    EXPECT_GT(records[count - 1].sourceEndRow - records[count - 1].sourceFirstRow, count > 1 ? 16 : 0);
  }
}

// 1080 rows on 12 threads give steps of 92 luma rows, so 46 chroma rows at shift 1. The last band
// starts at 1012 / 2 = 506 and takes what remains up to 540.
TEST(PlanSlices, ChromaBandsFollowTheVerticalShift) {
  SliceRecord records[kMaxSlices]{};
  ASSERT_EQ(12, PlanSlices(records, 12, 12, 1920, 1080, 1, 1, RowRule::Planar, 8));
  for (int k = 0; k < 11; ++k) {
    EXPECT_EQ(k * 46, records[k].sourceFirstChromaRow);
    EXPECT_EQ((k + 1) * 46, records[k].destinationEndChromaRow);
  }
  EXPECT_EQ(506, records[11].sourceFirstChromaRow);
  EXPECT_EQ(540, records[11].sourceEndChromaRow);
  // 4:1:0: a quarter of the luma rows.
  ASSERT_EQ(12, PlanSlices(records, 12, 12, 1920, 1080, 2, 2, RowRule::Planar, 8));
  // 92 >> 2 is 23, and 1080 >> 2 is 270.
  EXPECT_EQ(23, records[1].sourceFirstChromaRow);
  EXPECT_EQ(270, records[11].sourceEndChromaRow);
  // One band covers every chroma row.
  ASSERT_EQ(1, PlanSlices(records, 1, 1, 1920, 1080, 1, 1, RowRule::Planar, 8));
  EXPECT_EQ(0, records[0].sourceFirstChromaRow);
  EXPECT_EQ(540, records[0].sourceEndChromaRow);
}

// When the third argument exceeds the second, the whole frame becomes one band. The other way
// round is no conflict, and the smaller third argument gives four bands.
TEST(PlanSlices, OneBandWhenTheThreadsExceedTheCountStartDecidedOn) {
  SliceRecord records[kMaxSlices]{};
  EXPECT_EQ(1, PlanSlices(records, 4, 8, 64, 1080, 0, 0, RowRule::Planar, 8));
  EXPECT_EQ(1080, records[0].sourceEndRow);
  EXPECT_EQ(4, PlanSlices(records, 8, 4, 64, 1080, 0, 0, RowRule::Planar, 8));
}

TEST(PlanSlices, RecordsBeyondTheCountKeepTheirContent) {
  SliceRecord records[kMaxSlices]{};
  // A marker in the first record past the two that 48 rows on 2 threads fill; the planner must not
  // clear the rest of the array.
  records[2].sourceFirstRow = 777;
  ASSERT_EQ(2, PlanSlices(records, 2, 2, 64, 48, 0, 0, RowRule::Planar, 8));
  EXPECT_EQ(777, records[2].sourceFirstRow);
}

TEST(PlanSlices, WidthsAndRowUnits) {
  struct WidthCase {
    int32_t width;
    SliceFormat format;
    uint8_t depth;
    // Row units work out as 4 bytes, rounded up: 721 samples at 8 bits take 181. Chroma width
    // rounds down instead, 721 >> 1 = 360, which fills 90 units. For Yuyv at 1921, two bytes per
    // pixel give 3842 bytes, hence 961 units.
    int32_t units, chromaWidth, chromaUnits;
  };
  const WidthCase cases[] = {
      {1920, SliceFormatFor(FormatFamily::Planar420), 16, 960, 960, 480},
      {1920, SliceFormatFor(FormatFamily::Planar420), 8, 480, 960, 240},
      {1921, SliceFormatFor(FormatFamily::Yuyv), 8, 961, 960, 480},
      {1920, SliceFormatFor(FormatFamily::Rgb), 8, 1920, 1920, 1920},
      {721, SliceFormatFor(FormatFamily::Planar420), 8, 181, 360, 90},
      {1918, SliceFormatFor(FormatFamily::Planar410), 8, 480, 479, 120},
      {100, SliceFormatFor(FormatFamily::Planar444), 32, 100, 100, 100},
  };
  for (const WidthCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " wide at " << int{c.depth} << " bits");
    SliceRecord records[kMaxSlices]{};
    const uint8_t count =
        PlanSlices(records, 4, 4, c.width, 480, c.format.shiftX, c.format.shiftY, c.format.rowRule, c.depth);
    // Widths don't depend on the cut, so every band must carry the same values.
    for (int k = 0; k < count; ++k) {
      EXPECT_EQ(c.width, records[k].sourceWidth);
      EXPECT_EQ(c.width, records[k].destinationWidth);
      EXPECT_EQ(c.units, records[k].sourceRowUnits);
      EXPECT_EQ(c.units, records[k].destinationRowUnits);
      EXPECT_EQ(c.chromaWidth, records[k].sourceChromaWidth);
      EXPECT_EQ(c.chromaUnits, records[k].destinationChromaRowUnits);
    }
  }
}

// PlanarRgb shares rule 0 with Rgb and Other, although its samples lie in planes; Grey goes with
// the planar YUV families under rule 2.
TEST(PlanSlices, FormatFamilyTable) {
  struct FamilyCase {
    FormatFamily family;
    uint8_t x, y, rule;
  };
  const FamilyCase cases[] = {
      {FormatFamily::Rgb, 0, 0, 0},       {FormatFamily::Yuyv, 1, 0, 1},      {FormatFamily::Uyvy, 1, 0, 1},
      {FormatFamily::Planar444, 0, 0, 2}, {FormatFamily::Grey, 0, 0, 2},      {FormatFamily::Planar422, 1, 0, 2},
      {FormatFamily::Planar420, 1, 1, 2}, {FormatFamily::Planar411, 2, 0, 2}, {FormatFamily::Planar410, 2, 2, 2},
      {FormatFamily::PlanarRgb, 0, 0, 0}, {FormatFamily::Other, 0, 0, 0},
  };
  for (const FamilyCase& c : cases) {
    const SliceFormat f = SliceFormatFor(c.family);
    EXPECT_EQ(c.x, f.shiftX);
    EXPECT_EQ(c.y, f.shiftY);
    EXPECT_EQ(c.rule, f.rowRule);
  }
}

}  // namespace

// The format vocabulary: the table row by row, its inverse, format sets and the
// rows of the families.
#include "frame/pixel_format.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using F = FormatFamily;
using M = ImageMatrix;

// Rows that differ only in family are folded together. With one family it serves all the codes;
// otherwise families pairs with codes by index and must be as long.
struct Row {
  std::vector<int32_t> codes;
  std::vector<F> families;  // one for all codes, or one per code
  M matrix;
  bool full;
  // Depth and interlace are plain ints to keep the table readable; Expected() casts them to the
  // module's types.
  int depth;
  int interlace;
  bool alpha;
};

// The order is the pairing: for codes 13 to 17 it makes 13 Planar444, 15 Planar420 and 17
// Planar410. Reordering it changes what several rows of the table expect.
const std::vector<F> kPlanar5 = {F::Planar444, F::Planar422, F::Planar420, F::Planar411, F::Planar410};
// Same order without the two coarsest layouts, for groups of three such as 33 to 35, where 34
// becomes Planar422.
const std::vector<F> kPlanar3 = {F::Planar444, F::Planar422, F::Planar420};

// The module's table, written out as the host's codes are documented.
const Row kRows[] = {
    {{8}, {F::Rgb}, M::None, true, 8, 1, false},
    {{9}, {F::Grey}, M::None, false, 8, 1, false},
    {{10}, {F::Uyvy}, M::Bt601, false, 8, 1, false},
    {{11}, {F::Yuyv}, M::Bt601, false, 8, 1, false},
    {{13, 14, 15, 16, 17}, kPlanar5, M::Bt601, false, 8, 1, false},
    {{22}, {F::Uyvy}, M::Bt709, false, 8, 1, false},
    {{24}, {F::Grey}, M::None, true, 8, 1, false},
    {{25}, {F::Yuyv}, M::Bt709, false, 8, 1, false},
    {{26, 27, 28, 29, 30}, kPlanar5, M::Bt709, false, 8, 1, false},
    {{31}, {F::Uyvy}, M::Bt601, true, 8, 1, false},
    {{32}, {F::Yuyv}, M::Bt601, true, 8, 1, false},
    {{33, 34, 35}, kPlanar3, M::Bt601, true, 8, 1, false},
    {{36, 37}, {F::Planar411, F::Planar410}, M::Bt601, false, 8, 1, false},
    {{38}, {F::Uyvy}, M::Bt709, true, 8, 1, false},
    {{39}, {F::Yuyv}, M::Bt709, true, 8, 1, false},
    {{40, 41, 42}, kPlanar3, M::Bt709, true, 8, 1, false},
    {{43, 44}, {F::Planar411, F::Planar410}, M::Bt709, false, 8, 1, false},
    {{45}, {F::Planar420}, M::Bt601, false, 8, 2, false},
    {{46}, {F::Planar420}, M::Bt601, true, 8, 2, false},
    {{47}, {F::Planar420}, M::Bt709, false, 8, 2, false},
    {{48}, {F::Planar420}, M::Bt709, true, 8, 2, false},
    {{49}, {F::Planar420}, M::Bt601, false, 8, 3, false},
    {{50}, {F::Planar420}, M::Bt601, true, 8, 3, false},
    {{51}, {F::Planar420}, M::Bt709, false, 8, 3, false},
    {{52}, {F::Planar420}, M::Bt709, true, 8, 3, false},
    {{53}, {F::Planar420}, M::Bt601, false, 8, 4, false},
    {{54}, {F::Planar420}, M::Bt601, true, 8, 4, false},
    {{55}, {F::Planar420}, M::Bt709, false, 8, 4, false},
    {{56}, {F::Planar420}, M::Bt709, true, 8, 4, false},
    {{57}, {F::Rgb}, M::None, true, 16, 1, false},
    {{58, 59, 60}, kPlanar3, M::None, false, 16, 1, false},
    {{61}, {F::Grey}, M::None, false, 16, 1, false},
    {{21, 63, 64, 65, 66, 68, 69}, {F::Other}, M::None, false, 10, 1, false},
    {{62, 70, 71}, {F::Other}, M::None, false, 16, 1, false},
    {{72, 73, 74}, kPlanar3, M::None, false, 8, 1, true},
    {{75, 76, 77}, kPlanar3, M::None, false, 16, 1, true},
    {{78}, {F::Yuyv}, M::None, false, 16, 1, false},
    {{80, 81}, {F::PlanarRgb}, M::None, true, 8, 1, false},
    {{82}, {F::PlanarRgb}, M::None, true, 32, 1, false},
    {{83, 84}, {F::PlanarRgb}, M::None, true, 8, 1, true},
    {{85}, {F::PlanarRgb}, M::None, true, 32, 1, true},
};

// Unfolds the rows into one entry per code. A code written in two rows would silently keep the
// later one, because the assignment overwrites.
std::map<int32_t, PixelFormatInfo> Expected() {
  std::map<int32_t, PixelFormatInfo> table;
  for (const Row& row : kRows) {
    for (size_t i = 0; i < row.codes.size(); ++i) {
      // For {36, 37} with two families, i = 1 gives code 37 Planar410; for {80, 81} the single
      // PlanarRgb serves both.
      const F family = row.families.size() == 1 ? row.families[0] : row.families[i];
      // The closing true is `listed`, which tells a documented code from the fallback description.
      table[row.codes[i]] = PixelFormatInfo{family, row.matrix, row.full, static_cast<uint8_t>(row.depth),
                                            static_cast<InterlaceLayout>(row.interlace), row.alpha, true};
    }
  }
  return table;
}

// The range runs below zero and past 85, the highest listed code, so the gaps and both ends are
// checked along with the table.
TEST(PixelFormatTable, EveryCodeAsDocumented) {
  const auto expected = Expected();
  for (int32_t code = -2; code < 100; ++code) {
    SCOPED_TRACE("code " + std::to_string(code));
    const PixelFormatInfo got = DescribePixelFormat(code);
    const auto it = expected.find(code);
    // An unlisted code such as 12 must still get a complete description: Other, no matrix, limited
    // range, 8 bits, one interlace layout value of 1, no alpha, and listed false.
    const PixelFormatInfo want = it != expected.end() ? it->second : PixelFormatInfo{F::Other, M::None, false, 8, 1, false, false};
    EXPECT_EQ(want.family, got.family);
    EXPECT_EQ(want.matrix, got.matrix);
    EXPECT_EQ(want.fullRange, got.fullRange);
    EXPECT_EQ(want.bitDepth, got.bitDepth);
    EXPECT_EQ(want.interlace, got.interlace);
    EXPECT_EQ(want.alpha, got.alpha);
    EXPECT_EQ(want.listed, got.listed);
  }
}

// Round trip: each description from the table goes back through FormatCode and must give its own
// code, or the lowest code with the same description.
TEST(PixelFormatTable, FormatCodeInvertsTheTable) {
  // Codes whose description an earlier code already has.
  const std::map<int32_t, int32_t> repeats = {{36, 16}, {37, 17}, {43, 29}, {44, 30}, {81, 80}, {84, 83}};
  for (const auto& [code, info] : Expected()) {
    // Other is no invertible description: codes 21 and 63 share one, and FormatCode answers -1 for
    // it, as the last check below shows.
    if (info.family == F::Other) continue;
    SCOPED_TRACE("code " + std::to_string(code));
    const auto repeat = repeats.find(code);
    // Code 36 reads Planar411, BT.601, limited, 8 bits, exactly like 16, so 16 is wanted; a code
    // without an entry in repeats must return itself.
    const int32_t want = repeat != repeats.end() ? repeat->second : code;
    EXPECT_EQ(want, FormatCode(info.family, info.matrix, info.fullRange, info.bitDepth, info.interlace, info.alpha));
  }
  // What AutoYUY2 and the conversion filters ask for.
  EXPECT_EQ(25, FormatCode(F::Yuyv, M::Bt709, false, 8));
  // 34 is the middle code of the full range BT.601 group 33 to 35, hence Planar422. The calls that
  // leave out interlace and alpha rely on defaults of progressive and no alpha.
  EXPECT_EQ(34, FormatCode(F::Planar422, M::Bt601, true, 8));
  EXPECT_EQ(59, FormatCode(F::Planar422, M::None, false, 16));
  // Alpha alone separates this from the 59 above. The interlace argument has to be spelled out
  // here because alpha comes after it.
  EXPECT_EQ(76, FormatCode(F::Planar422, M::None, false, 16, kProgressive, true));
  // Descriptions no code has.
  EXPECT_EQ(-1, FormatCode(F::Planar411, M::Bt601, true, 8));
  // The table has 16-bit planar codes only with matrix None, so adding a matrix leaves nothing to
  // match.
  EXPECT_EQ(-1, FormatCode(F::Planar444, M::Bt709, false, 16));
  // Interlace layouts other than 1 exist only for Planar420.
  EXPECT_EQ(-1, FormatCode(F::Planar422, M::Bt601, false, 8, 2));
  EXPECT_EQ(-1, FormatCode(F::Other, M::None, false, 10));
}

// Codes 45 to 56 are three interlace layouts of four codes each. Dropping the layout leaves matrix
// and range, so each group maps to the same four progressive codes: 50 is group 1, index 1, and
// gives 35.
TEST(PixelFormatTable, ProgressiveFormatOfTheInterlacedGroups) {
  const int32_t progressive[] = {15, 35, 28, 42};  // BT.601 lim, full; BT.709 lim, full
  for (int group = 0; group < 3; ++group)
    for (int i = 0; i < 4; ++i) EXPECT_EQ(progressive[i], ProgressiveFormat(45 + 4 * group + i)) << group << " " << i;
  // Other codes come back unchanged, listed or not. 36 and 81 matter most: a lookup by description
  // would turn them into 16 and 80.
  for (int32_t code : {8, 15, 36, 44, 60, 81, 5, 0x10001}) EXPECT_EQ(code, ProgressiveFormat(code)) << code;
}

TEST(FormatSet, ChosenByDescriptionAndNamedCodes) {
  // The predicate sees the description, not the code, so the 16-bit code 78 is chosen along with
  // the four 8-bit ones.
  const FormatSet yuyv = FormatSet::Where([](const PixelFormatInfo& f) { return f.family == F::Yuyv; });
  EXPECT_EQ((std::vector<int32_t>{11, 25, 32, 39, 78}), yuyv.Codes());
  EXPECT_FALSE(yuyv.Contains(10));
  EXPECT_FALSE(yuyv.Contains(-1));
  // Asking about a code outside the table's range is allowed and answers false; this one becomes a
  // member only when it is added by name, as below.
  EXPECT_FALSE(yuyv.Contains(0x10001));

  // Every listed code once, none of the codes the table leaves out.
  const FormatSet all = FormatSet::Where(Formats::Any);
  // Comparing sizes catches both a listed code that is dropped and one that is reported twice.
  EXPECT_EQ(Expected().size(), all.Codes().size());
  // These are the gaps between the table's rows, plus 0 and 86 beyond its two ends.
  for (int32_t code : {0, 5, 12, 18, 23, 67, 79, 86}) EXPECT_FALSE(all.Contains(code)) << code;

  // AddSpan includes both ends, so 5 to 7 adds three codes. Codes outside the table can be added,
  // and Codes() returns ascending order although Accelerated2 goes in first.
  FormatSet named = FormatSet().AddSpan(5, 7).Add(PixelFormat::Accelerated2).Add(PixelFormat::Accelerated1);
  named.Add(PixelFormat::Accelerated1);  // twice is once
  EXPECT_EQ((std::vector<int32_t>{5, 6, 7, 0x10001, 0x10002}), named.Codes());
  const FormatSet both = yuyv | named;
  EXPECT_TRUE(both.Contains(0x10002));
  EXPECT_TRUE(both.Contains(39));
  EXPECT_TRUE(both.Contains(6));
  // The two sets share no code, so the union holds 5 + 5. The checks above take members from both
  // sides.
  EXPECT_EQ(10u, both.Codes().size());
}

// Both ends are included; a first above last gives an empty list.
std::vector<int32_t> Span(int32_t first, int32_t last) {
  std::vector<int32_t> codes;
  for (int32_t c = first; c <= last; ++c) codes.push_back(c);
  return codes;
}

// Parts are appended as given, neither sorted nor stripped of repeats, so callers must list them
// ascending to equal Codes().
std::vector<int32_t> Join(std::initializer_list<std::vector<int32_t>> parts) {
  std::vector<int32_t> codes;
  for (const auto& p : parts) codes.insert(codes.end(), p.begin(), p.end());
  return codes;
}

// The named sets, code by code as the filters document what they accept.
TEST(FormatSet, TheNamedSetsOfTheFilters) {
  // Left out are the Other codes, those with alpha and the planar RGB ones; 78 stands alone after
  // the gap.
  EXPECT_EQ(Join({Span(8, 11), Span(13, 17), {22}, Span(24, 61), {78}}), Formats::FieldFormats().Codes());
  // The 8-bit set ends at 56 because 57 to 61 and 78 are 16 bits deep.
  EXPECT_EQ(Join({Span(8, 11), Span(13, 17), {22}, Span(24, 56)}), Formats::FieldFormats8().Codes());
  EXPECT_EQ((std::vector<int32_t>{8, 10, 11, 22, 25, 31, 32, 38, 39}), Formats::PackedFormats8().Codes());
  // Keep narrows a set by predicate. Only code 8 goes: 57, the other Rgb code, is 16-bit and was
  // not in the set.
  const FormatSet noRgb =
      Formats::FieldFormats8().Keep([](const PixelFormatInfo& f) { return f.family != FormatFamily::Rgb; });
  EXPECT_EQ(Join({Span(9, 11), Span(13, 17), {22}, Span(24, 56)}), noRgb.Codes());
}

TEST(FamilyRows, PlanesShiftsLayoutsAndHeightRules) {
  struct Case {
    F family;
    // The shifts are powers of two between luma and chroma size: Planar410 with 2 and 2 has a
    // quarter of the width and of the height.
    int planes, shiftX, shiftY;
    RowLayout layout;
    // lumaOffset is 1 only for Uyvy, where chroma comes first in each pair. heightStep equals 2 <<
    // shiftY in these cases, so a single field still holds whole chroma rows: 2, 4 or 8.
    int lumaOffset, heightStep;
  } const cases[] = {
      {F::Other, 0, 0, 0, RowLayout::Rgb, 0, 2},         {F::Rgb, 1, 0, 0, RowLayout::Rgb, 0, 2},
      {F::Yuyv, 1, 1, 0, RowLayout::Packed422, 0, 2},    {F::Uyvy, 1, 1, 0, RowLayout::Packed422, 1, 2},
      {F::Planar444, 3, 0, 0, RowLayout::Plane, 0, 2},   {F::Planar422, 3, 1, 0, RowLayout::Plane, 0, 2},
      {F::Planar420, 3, 1, 1, RowLayout::Plane, 0, 4},   {F::Planar411, 3, 2, 0, RowLayout::Plane, 0, 2},
      {F::Planar410, 3, 2, 2, RowLayout::Plane, 0, 8},   {F::Grey, 1, 0, 0, RowLayout::Plane, 0, 2},
      {F::PlanarRgb, 3, 0, 0, RowLayout::Plane, 0, 2},
  };
  for (const Case& c : cases) {
    const FamilyRow& row = RowOf(c.family);
    SCOPED_TRACE("family " + std::to_string(static_cast<int>(c.family)));
    // Catches a family that is looked up in the wrong row even where the remaining values agree,
    // as for Planar444 and PlanarRgb.
    EXPECT_EQ(c.family, row.family);
    EXPECT_EQ(c.planes, row.planes);
    EXPECT_EQ(c.shiftX, row.shiftX);
    EXPECT_EQ(c.shiftY, row.shiftY);
    EXPECT_EQ(c.layout, row.layout);
    EXPECT_EQ(c.lumaOffset, row.lumaOffset);
    EXPECT_EQ(c.heightStep, row.heightStep);
  }
  // Addresses are compared on purpose: a value outside the enum must yield the very row of Other,
  // not a copy of it.
  EXPECT_EQ(&RowOf(F::Other), &RowOf(static_cast<F>(200)));
}

// The family's own step picks the message, even for odd heights: 1081 in Planar420 reports the
// multiple of 4, not of 2. For Planar410, 1084 leaves 4 after division by 8 and is refused, while
// 1080 = 8 x 135 passes.
TEST(FamilyRows, FieldHeightMessages) {
  const char* const k420 = "Vertical size must be multiple of 4 for 4:2:0!";
  const char* const k410 = "Vertical size must be multiple of 8 for 4:1:0!";
  const char* const kEven = "Vertical size must be multiple of 2!";
  struct Case {
    F family;
    int32_t height;
    const char* message;
  } const cases[] = {
      {F::Planar420, 1080, nullptr}, {F::Planar420, 1082, k420}, {F::Planar420, 1081, k420},
      {F::Planar410, 1080, nullptr}, {F::Planar410, 1084, k410}, {F::Planar422, 1082, nullptr},
      {F::Planar422, 1081, kEven},   {F::Yuyv, 7, kEven},        {F::Rgb, 2, nullptr},
      {F::Grey, 3, kEven},           {F::Planar411, 6, nullptr}, {F::Planar444, 9, kEven},
  };
  for (const Case& c : cases) {
    const char* got = FieldHeightError(c.family, c.height);
    SCOPED_TRACE(std::to_string(static_cast<int>(c.family)) + " height " + std::to_string(c.height));
    // Null means the height is accepted. Messages are compared by text, so their addresses don't
    // matter.
    if (c.message == nullptr) EXPECT_EQ(nullptr, got);
    else EXPECT_STREQ(c.message, got);
  }
}

}  // namespace

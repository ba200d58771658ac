/*
 * Runs the Cross-Conversion Correction filter over synthetic frames and checks its output row by
 * row. Most frame tests pass a seeded or patterned image to Started, which negotiates and starts a
 * rig, then compare the result of Run(0) with an untouched clone, a formula or a second rig. The
 * expectations rest on groups of six rows that begin at row 6 - phase, with rows above the first
 * group and below the last copied. Other tests drive a bare instance through negotiation flags,
 * script values and dialog 111, where no frame is needed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "filter_rig.h"
#include "khost/desktop.h"
#include "khost/host.h"
#include "module_fixture.h"

namespace {

using kevra_test::LoadModule;
using kevra_test::Rig;
using kevra_test::SeededImage;

// The filter accepts only 1080 rows, so nearly every frame here uses kHeight, while the width is
// varied freely to reach odd sizes and row ends.
constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kGap = 4;  // the widest gap between the table and the integer-weight arithmetic

// An instance at one CPU level, negotiated and started on the frame.
Rig Started(khost::Image frame, const char* level, int phase, int version = 20) {
  Rig rig("Cross-Conversion Correction", {phase}, {.version = version, .level = level, .rateNumerator = 30000,
                                                   .rateDenominator = 1001});
  rig.Add(std::move(frame)).Started();
  return rig;
}

// The levels of the planar kernel: plain and SSE2.
std::vector<kevra_test::CpuLevelInfo> PlanarLevels() { return kevra_test::CpuLevelsUpTo(CpuLevel::Sse2); }

// Compares only the rowBytes of the plane, so padding up to the pitch cannot cause a mismatch. The
// length comes from a, so both images must share format and size.
bool SameRow(const khost::Image& a, const khost::Image& b, int plane, int y) {
  return std::memcmp(a.Row(plane, y), b.Row(plane, y), static_cast<size_t>(a.Shape(plane).rowBytes)) == 0;
}

TEST(CrossConversionCorrection, FlagsByVersionAndFormat) {
  struct Case {
    int version, format;
    uint32_t flags;
  } cases[] = {{11, 15, NegotiationFlags::Refuse}, {12, 15, 0x0D}, {13, 11, 0x0D}, {14, 15, 0x1D},
               {20, 9, 0x1D},  {20, 56, 0x1D}, {20, 8, NegotiationFlags::Refuse},
               {20, 57, NegotiationFlags::Refuse}, {20, 60, NegotiationFlags::Refuse}, {20, 18, NegotiationFlags::Refuse}};
  for (const Case& c : cases) {
    auto module = LoadModule(khost::HostOptions{c.version});
    khost::Instance inst(*module, module->Find("Cross-Conversion Correction"));
    // The geometry stays that of a 64-pixel format 15 frame and only the format code is swapped,
    // so the result depends on the code and the host version, and no image has to be built in a
    // format the filter refuses.
    FrameLayout layout = khost::Image(64, kHeight, 15).Layout();
    layout.format = c.format;
    EXPECT_EQ(c.flags, inst.Negotiate(layout, 25, 1, 1)) << "version " << c.version << " format " << c.format;
  }
}

TEST(CrossConversionCorrection, StartRefusesOldHostsAndOtherHeights) {
  EXPECT_HOST_ERROR(Started(khost::Image(64, kHeight, 15), "native", 0, 11),
                    "This virtualdub version doesn't support this filter!");
  // 1079 and 1081 sit right beside the accepted height. Odd heights use the single-plane format 9,
  // which has no chroma rows to halve.
  for (int h : {1079, 1081, 1078, 720}) {
    EXPECT_HOST_ERROR(Started(khost::Image(64, h, h % 2 ? 9 : 15), "native", 0),
                      "Vertical size must be 1080 !");
  }
  Started(khost::Image(7, kHeight, 9), "native", 0);  // any width
}

TEST(CrossConversionCorrection, PhaseFromScriptAndItsTexts) {
  auto module = LoadModule();
  khost::Instance inst(*module, module->Find("Cross-Conversion Correction"));
  EXPECT_EQ("Config(0)", inst.ScriptCall());
  // The low byte is taken first and then limited to 5: 261 becomes 5, 256 becomes 0, and -1
  // becomes 255 and then 5. The 256 case is the one that tells this from a plain limit, which
  // would give 5.
  struct Case {
    int value, phase;
  } cases[] = {{3, 3}, {5, 5}, {9, 5}, {261, 5}, {256, 0}, {-1, 5}, {0, 0}};
  for (const Case& c : cases) {
    inst.Script({c.value});
    EXPECT_EQ("Config(" + std::to_string(c.phase) + ")", inst.ScriptCall()) << c.value;
    EXPECT_EQ(" Phase : " + std::to_string(c.phase), inst.Describe()) << c.value;
  }
}

TEST(CrossConversionCorrection, UniformFramesUnchangedOnBothPaths) {
  for (const auto& l : PlanarLevels()) {
    const char* level = l.name;
    for (int format : {9, 10, 11, 15, 35, 13}) {
      // 16 and 235 are the ends of the limited range, so the clamp must leave them alone. In the
      // middle row the weights sum to 4, so for 235 the sum is (4 * 235 + 2) >> 2 = 235.
      for (int value : {16, 128, 235}) {
        khost::Image img(kWidth - 3, kHeight, format);
        img.Fill(static_cast<uint8_t>(value));
        // Cloned before the move, because the rig takes over img and the expected rows must come
        // from the unfiltered frame.
        const khost::Image want = img.Clone();
        Rig f = Started(std::move(img), level, 2);
        const khost::Image& out = f.Run(0);
        for (int p = 0; p < out.PlaneCount(); ++p) {
          for (int y = 0; y < out.Shape(p).rows; ++y) {
            ASSERT_TRUE(SameRow(want, out, p, y)) << level << " format " << format << " value " << value
                                                   << " plane " << p << " row " << y;
          }
        }
      }
    }
  }
}

// The clamp follows the frame's range: rows of 255, 255, 255, 0, 0, 0 repeated
// give every group the column (255, 255, 255, 0, 0, 0, 255, 255, 255), whose
// rows g+1 and g+3 leave 16..235 in both directions.
TEST(CrossConversionCorrection, ClampFollowsTheRangeOfTheFormat) {
  const struct {
    int format;
    bool full;
  } cases[] = {{15, false}, {35, true}, {9, false}, {24, true}, {11, false}, {32, true}};
  for (const auto& l : PlanarLevels()) {
    const char* level = l.name;
    for (const auto& c : cases) {
      khost::Image img(40, kHeight, c.format);
      img.Fill(128);
      const int step = img.Shape(0).rowBytes > 40 ? 2 : 1;  // packed: the luma bytes 0 and 2
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < 40; ++x) img.Row(0, y)[x * step] = (y + 1) % 6 < 3 ? 255 : 0;
      Rig f = Started(std::move(img), level, 0);
      const khost::Image& out = f.Run(0);
      // The first and the last of phase 0's 178 groups; the last starts at row 1068.
      for (int g : {6, 6 + 6 * 177}) {
        for (int x = 0; x < 40; ++x) {
          ASSERT_EQ(c.full ? 255 : 235, out.Row(0, g + 1)[x * step]) << level << " format " << c.format << " x " << x;
          // Row g+3 follows from the pattern: rows g+2 and g+4 are 0, rows g and g+6 are 255, so
          // (0 + 0 - 255 - 255 + 2) >> 2 = -127, which clamps to the low end of the range.
          ASSERT_EQ(c.full ? 0 : 16, out.Row(0, g + 3)[x * step]) << level << " format " << c.format << " x " << x;
        }
      }
    }
  }
}

// Rows outside the groups and each group's first row are the source's, the
// middle row of every group is M clamped, and the chroma planes are copies.
TEST(CrossConversionCorrection, PlacementOfEachPhaseAndChromaCopied) {
  // Phase 0 copies rows 0 to 5, has 178 groups over rows 6 to 1073, and copies again from 1074.
  // Moving the start up by two rows or more leaves room for a 179th group.
  const struct {
    int phase, groups, lastCopiedHead, firstCopiedTail;
  } cases[] = {{0, 178, 5, 1074}, {1, 178, 4, 1073}, {2, 179, 3, 1078},
               {3, 179, 2, 1077}, {4, 179, 1, 1076}, {5, 179, 0, 1075}};
  for (const auto& c : cases) {
    SCOPED_TRACE("phase " + std::to_string(c.phase));
    const khost::Image src = SeededImage(333, kHeight, 15, 7u + c.phase);
    Rig f = Started(src.Clone(), "native", c.phase);
    const khost::Image& out = f.Run(0);
    int copied = 0;
    for (int y = 0; y < kHeight; ++y) copied += SameRow(src, out, 0, y);
    // An exact count, so it also proves that the other five rows of each group differ from the
    // source. Phase 0 gives 6 + 6 + 178 = 190. Random rows of 333 bytes make a chance match
    // practically impossible.
    EXPECT_EQ(c.lastCopiedHead + 1 + (kHeight - c.firstCopiedTail) + c.groups, copied);
    for (int y = 0; y <= c.lastCopiedHead; ++y) EXPECT_TRUE(SameRow(src, out, 0, y)) << y;
    for (int y = c.firstCopiedTail; y < kHeight; ++y) EXPECT_TRUE(SameRow(src, out, 0, y)) << y;
    for (int j = 0; j < c.groups; ++j) {
      const int g = 6 - c.phase + 6 * j;
      ASSERT_TRUE(SameRow(src, out, 0, g)) << "group row " << g;
      for (int x = 0; x < 333; ++x) {
        // Computed from source rows only, never from rows already filtered. With 200 in rows g+2
        // and g+4 and 100 in rows g and g+6, the sum is 1002 >> 2 = 250, clamped to 235. The sum
        // can be negative, so the clamp comes after the shift.
        const int m = (3 * src.Row(0, g + 2)[x] + 3 * src.Row(0, g + 4)[x] - src.Row(0, g)[x] -
                       src.Row(0, g + 6)[x] + 2) >> 2;
        ASSERT_EQ(std::clamp(m, 16, 235), out.Row(0, g + 3)[x]) << "row " << g + 3 << " x " << x;
      }
    }
    EXPECT_EQ(c.firstCopiedTail, 6 - c.phase + 6 * c.groups);
    for (int p = 1; p < 3; ++p)
      for (int y = 0; y < src.Shape(p).rows; ++y) ASSERT_TRUE(SameRow(src, out, p, y)) << p << " row " << y;
  }
}

// Packed frames: the luma bytes follow the grey plane's arithmetic (always the
// table one), the chroma bytes are copies of the same row.
TEST(CrossConversionCorrection, PackedLumaPositionsAndChroma) {
  // Packed pixels come in pairs that share chroma, so a width of 101 still stores 51 pairs, or 102
  // luma bytes. The grey frame is made 102 wide to cover the last one too.
  constexpr int w = 101, pairs = (w + 1) / 2;
  const khost::Image grey = SeededImage(2 * pairs, kHeight, 9, 3);
  // The grey reference must run at the plain level: a planar frame at a higher level may use the
  // integer-weight arithmetic, which differs from the tables by up to kGap.
  Rig g = Started(grey.Clone(), "plain", 4);
  const khost::Image& greyOut = g.Run(0);
  for (const int format : {11, 10}) {
    // Luma is the even bytes in format 11 and the odd bytes in format 10, so 1 - luma is the
    // chroma offset within each two-byte step.
    const int luma = format == 11 ? 0 : 1;
    khost::Image packed = SeededImage(w, kHeight, format, 5);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < 2 * pairs; ++x) packed.Row(0, y)[2 * x + luma] = grey.Row(0, y)[x];
    const khost::Image src = packed.Clone();
    Rig f = Started(std::move(packed), "native", 4);
    const khost::Image& out = f.Run(0);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < 2 * pairs; ++x) {
        ASSERT_EQ(greyOut.Row(0, y)[x], out.Row(0, y)[2 * x + luma]) << format << " row " << y << " x " << x;
        ASSERT_EQ(src.Row(0, y)[2 * x + 1 - luma], out.Row(0, y)[2 * x + 1 - luma]) << "chroma row " << y;
      }
  }
}

// The packed kernels of every level give the plain tables' frame, bit for bit.
TEST(CrossConversionCorrection, PackedFramesAreThePlainOnesAtEveryLevel) {
  for (const int format : {11, 10}) {
    // 1917 is odd and no multiple of a vector width, so it exercises the end of the row as well as
    // the wide steps.
    for (const int w : {1920, 1917}) {
      const khost::Image src = SeededImage(w, kHeight, format, 17 + w);
      Rig plain = Started(src.Clone(), "plain", 3);
      const khost::Image& want = plain.Run(0);
      for (const auto& l : kevra_test::CpuLevels()) {
        const char* level = l.name;
        Rig f = Started(src.Clone(), level, 3);
        const khost::Image& got = f.Run(0);
        for (int y = 0; y < kHeight; ++y)
          ASSERT_TRUE(SameRow(want, got, 0, y)) << level << " format " << format << " width " << w << " row " << y;
      }
    }
  }
}

TEST(CrossConversionCorrection, PlainAndSse2WithinTheirGapOn1080p) {
  const khost::Image src = SeededImage(kWidth, kHeight, 15, 11);
  Rig plain = Started(src.Clone(), "plain", 0);
  Rig sse2 = Started(src.Clone(), "sse2", 0);
  const khost::Image& a = plain.Run(0);
  const khost::Image& b = sse2.Run(0);
  int widest = 0;
  for (int y = 0; y < kHeight; ++y) {
    const int r = (y - 6) % 6;
    // The two arithmetics must agree on copied rows and on each group's first and middle rows,
    // leaving only remainders 1, 2, 4 and 5 free to differ. For y below 6 the remainder is zero or
    // negative, which the first test already covers.
    const bool sameOnBoth = y < 6 || y >= 1074 || r == 0 || r == 3;
    for (int x = 0; x < kWidth; ++x) {
      const int d = std::abs(a.Row(0, y)[x] - b.Row(0, y)[x]);
      if (sameOnBoth) {
        ASSERT_EQ(0, d) << "row " << y << " x " << x;
      }
      widest = std::max(widest, d);
    }
  }
  EXPECT_LE(widest, kGap);
  // A gap of zero would mean both rigs ran the same kernel, and the limit above would then prove
  // nothing.
  EXPECT_GT(widest, 0) << "random rows show the two arithmetics apart";
  for (int p = 1; p < 3; ++p)
    for (int y = 0; y < a.Shape(p).rows; ++y) ASSERT_TRUE(SameRow(a, b, p, y));
}

}  // namespace

namespace {

TEST(CrossConversionCorrectionDialog, PhaseTypedLowByteLimitedAndRedrawn) {
  auto module = LoadModule();
  khost::Instance inst(*module, module->Find("Cross-Conversion Correction"));
  khost::ScriptedDesktop desktop;
  khost::RecordingPreview preview;
  inst.SetPreview(&preview);
  inst.Script({2});
  std::vector<std::string> redrawn;
  // Records the settings at the moment of each redraw, which shows that the phase is stored before
  // the preview is asked to redraw.
  preview.onRedraw = [&] { redrawn.push_back(inst.ScriptCall()); };
  desktop.OnDialog(111, [](khost::DialogDriver& d) {
    EXPECT_EQ("KEVRA - Cross-Conversion Correction", d.Caption());
    EXPECT_EQ("2", d.Text(1101));
    EXPECT_EQ("Phase", d.Text(1102));
    EXPECT_TRUE(d.Enabled(1103));
    d.Type(1101, "261");
    d.Type(1101, "256");
    d.Type(1101, "x");  // not a number: the phase stays
    d.Type(1101, "4");
    d.Click(1103);
    d.Ok();
  });
  EXPECT_EQ(0, inst.Configure(desktop.Parent()));
  // Four entries for four edits: the text that is not a number still causes a redraw, with the
  // phase left at 0 by the 256 before it.
  EXPECT_EQ((std::vector<std::string>{"Config(5)", "Config(0)", "Config(0)", "Config(4)"}), redrawn);
  EXPECT_EQ("Config(4)", inst.ScriptCall());
  EXPECT_EQ(1, preview.Count(khost::RecordingPreview::Call::ToggleWindow));

  // The dialog opens with phase 4, the edit to 1 is applied while a preview is set, and Cancel
  // must put 4 back. Configure returns 1 for Cancel and 0 for OK.
  desktop.OnDialog(111, [](khost::DialogDriver& d) {
    d.Type(1101, "1");
    d.Cancel();
  });
  EXPECT_EQ(1, inst.Configure(desktop.Parent()));
  EXPECT_EQ("Config(4)", inst.ScriptCall());

  // Without a preview the phase is read at OK only.
  inst.SetPreview(nullptr);
  desktop.OnDialog(111, [&](khost::DialogDriver& d) {
    EXPECT_FALSE(d.Enabled(1103));
    d.Type(1101, "9");
    // Checked while the dialog is still open, to show that typing alone changes nothing here; OK
    // then reads 9 and limits it to 5.
    EXPECT_EQ("Config(4)", inst.ScriptCall());
    d.Ok();
  });
  EXPECT_EQ(0, inst.Configure(desktop.Parent()));
  EXPECT_EQ("Config(5)", inst.ScriptCall());
  EXPECT_TRUE(desktop.Failures().empty());
}

}  // namespace
